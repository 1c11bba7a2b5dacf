<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en">
<context>
    <name>ChangePassword</name>
    <message>
        <source>Password Change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ClusterAdmin</name>
    <message>
        <source>Team users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The team&apos;s members and invited users, one row each: name, e-mail address, security level, whether a password reset is pending, and status</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ClusterSelectionDialogClass</name>
    <message>
        <source>Select Team</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Unassign</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Accept</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Teams</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ClusterUserSecurityClass</name>
    <message>
        <source>User Level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Admin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supervisor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Security &amp;level:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>Login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The network interface whose address the telemetry is re-sent on, one UDP port per radio; the Q7 server listens there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>After joining the team, write the Q7 server&apos;s configuration for the team&apos;s radios and start the server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ser&amp;vice:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service to log in to, by a name of your choice; type a new name to add one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A&amp;ddress:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service&apos;s host name or address, and its port if it is not 13000: &quot;relay.example.org&quot; or &quot;relay.example.org:13000&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Username:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Interface:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open &amp;Q7:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep the password in the desktop&apos;s keychain, never in a file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remember password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log in with the remembered password as soon as the program starts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log in &amp;automatically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Start with the desktop session, minimised to the tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Network Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The network sockets could not be initialized.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Single Instance</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RadioEditClass</name>
    <message>
        <source>Radio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IMEI:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prefix:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suffix:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RadioSecurity</name>
    <message>
        <source>Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assigned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assign</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unassign</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available radios</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assigned radios</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RadioTraffic</name>
    <message>
        <source>bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MiB</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RadioTrafficClass</name>
    <message>
        <source>Radio traffic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rate chart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The total rate of the last 5 minutes and that of the selected radio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One row per radio of the team: its serial number, the data received, when the last packet came, the packets, the rate and the UDP port it is re-sent to</source>
    </message>
</context>
<context>
    <name>RememberedChoices</name>
    <message>
        <source>The keychain is locked: type the password, or unlock it and log in again</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TelemetryServerConfig</name>
    <message>
        <source>Resource unavailable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File system access denied.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to launch Q7 Server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Q7 Server installation not found at %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UserEdit</name>
    <message>
        <source>User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Admin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supervisor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Email:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A&amp;dmin?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Security Level:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::BackAction</name>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::ChangePassword</name>
    <message>
        <source>Password must be at least 8 characters long and</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>contain a mix of lowercase and uppercase characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It must contain at least one number and one special character.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password change is required.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password must be at least 8 characters long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New password cannot be the same as the old password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New passwords do not match.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password requires at least one special character.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password needs at least one digit, one uppercase and one lowercase letter.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password may only contain Latin letters, digits and symbols.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>At least 8 characters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A lowercase letter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An uppercase letter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A digit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A special character</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only Latin letters, digits and symbols</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Different from the current password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Both new passwords match</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Log Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::ClusterAdmin</name>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Security Level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Password?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Radios</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Level %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It&apos;s You</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invited</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Member</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invitation sent, not yet accepted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password of %1 has been reset to &quot;%2&quot; and copied to the clipboard. It must be changed at the next login.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You cannot remove yourself from the team.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove %1 from the team?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invitation Pending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This user has not accepted the team invitation yet. You can manage the account once they have.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset the password of %1? They will have to change it at their next login.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You cannot change your own security level in the team.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This invitation has not been accepted yet. To change the user&apos;s team access, remove the invitation and send a new one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have access to every radio.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 users have access to every radio.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your own password cannot be reset here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back to the traffic view (Esc)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invite…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Team Security…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::ClusterSelectionDialog</name>
    <message>
        <source>&amp;Reject</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review Invitations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Log Out</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::ClusterUserSecurity</name>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Security &amp;level of %1:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Security &amp;level of %1 in the team %2:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::ConnectionLog</name>
    <message>
        <source>Reconnecting to %1 (attempt %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Joined the team %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logged out</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::ConnectionLogWindow</name>
    <message>
        <source>Connection Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection log</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::ConnectionStatusBar</name>
    <message>
        <source>Offline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Service: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UDP: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Client is out of date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interface: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Team: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnecting (attempt %1)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnected: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection to the service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whether telemetry is re-sent on the network interface</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The joined team</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The network interface telemetry is re-sent on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service logged in to</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::DesktopIntegration</name>
    <message>
        <source>Connection lost</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnecting to %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Team: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session ended</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service refused the session. Log in again to go on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korvane Vantix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit Korvane Vantix, or keep it running minimised?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Radio %1 has sent nothing for %2 s.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n radios have sent nothing for %1 s or more.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Radio silent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Minimise</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korvane Vantix is still running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It keeps relaying from the system tray. To quit, choose Quit in the tray icon&apos;s menu or File &gt; Quit.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::HelpMenu</name>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korvane Vantix &amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open &amp;Log Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About Korvane Vantix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Relays the telemetry of your team&apos;s radios from the service to the local telemetry server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Service: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Qt version: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Licensed under the MIT License.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korvane Vantix receives the telemetry of your team&apos;s radios from the service and re-sends each packet unchanged as one UDP datagram on the network interface you choose, to one port per radio: 13000 plus the radio&apos;s serial number. The Q7 telemetry server listens there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logging in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your user name and password and choose the interface. Tick Open Q7 to have the Q7 server configured for your team&apos;s radios and started. If your account belongs to several teams, choose one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>While connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The traffic view shows one row per radio with the data received and the time of its last packet. The status bar shows the connection, the UDP sender, the team, the interface and the service. After a drop the program reconnects and joins the team again by itself.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Team administration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Team administrators invite users by email, remove them, reset their passwords, set their security level and choose the radios that users of level Normal may use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korvane Vantix Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Korvane Vantix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Log Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The log folder %1 could not be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuration folder: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log folder: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection log logwc.txt and the sender&apos;s log log.txt are in the log folder %1. Help &gt; Open Log Folder opens it.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::LoginDialog</name>
    <message>
        <source>Service: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to %1…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Service name</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::LoginFlow</name>
    <message>
        <source>Success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invitations accepted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invitations rejected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last connection is still closing. Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentication failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out of Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The client software is out of date. Please update the client.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You are logged in, but you are not a member of any team. Please contact your team administrator.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Team</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Team not found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You do not have access to this team. Contact the team manager to request access.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This team has reached its maximum number of connections.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Team Invitations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have pending team invitations. Do you want to review them?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The teams whose invitations you accept are available from your next login.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service at %1 cannot be reached: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invitations accepted. Log in again to join your new teams.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reject the invitations?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Service Administrator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This is a service administrator account. This client serves the members of teams: log in with a team member&apos;s or a team administrator&apos;s account instead, or administer the service with the service&apos;s own administration tools.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::MainWindow</name>
    <message>
        <source>Korvane Vantix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No usable network interface: telemetry will not be re-sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings file not used: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Request rejected due to insufficient permissions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Request Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Q7 Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection &amp;Log…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More tool bar commands</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resize the window</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::NoticeGate</name>
    <message numerus="yes">
        <source>(%n more)</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kv::PasswordChangeFlow</name>
    <message>
        <source>Password Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your password has been changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password change failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not connected to the service. Try again once the connection is back.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::RadioSecurity</name>
    <message>
        <source>Back to the team&apos;s users (Esc)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::RadioTraffic</name>
    <message>
        <source>No radios of this team are assigned to you.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Radio %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::RateChart</name>
    <message>
        <source>5 min ago</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 KiB/s</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::ReconnectCountdown</name>
    <message>
        <source>Retry now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Team full, retrying in %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnecting in %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attempt %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnection</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::RememberedChoices</name>
    <message>
        <source>Set by the environment (%1, %2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::SecurityLevel</name>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Admin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supervisor</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::Session</name>
    <message>
        <source>Offline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Down — port %1 on %2 in use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Down — port %1 on %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the name %1 was not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>connection refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>no answer within %n s</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>the host or its network cannot be reached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the service closed the connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the service stopped answering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the service sent data this client cannot read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>requests could no longer be sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the system could not open a connection</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::SingleInstance</name>
    <message>
        <source>%1 is in the way and cannot be removed; starting without the single-instance lock, so a second start opens a second window.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::TeamAdministration</name>
    <message>
        <source>Email address of the user to invite:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invite User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid email address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Already in the Team</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Such User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User %1 has been created. The password for the first login is &quot;%2&quot; and has been copied to the clipboard. The user will now be invited to join this team.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User has been invited to the team.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The account %1 is already a member of this team.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No account uses the email address %1. Do you want to register one?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::TrafficModel</name>
    <message>
        <source>%1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 h</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Never</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>silent %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 ago</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Radio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last Rx</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UDP port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 pkt/s, %2 KiB/s</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::TrayIcon</name>
    <message>
        <source>Log Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korvane Vantix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Switch Team…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Silent radios: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::UDPBroadcast</name>
    <message>
        <source>Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transmitting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no socket</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failing: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::UserEdit</name>
    <message>
        <source>Enter a name and a valid email address.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::WindowCommandLine</name>
    <message>
        <source>Desktop client of the Korvane telemetry relay service: logs in to a team and re-sends the telemetry of its radios to the local telemetry server. Qt&apos;s own options, such as -platform NAME, apply as well.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try &quot;%1 --help&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected argument &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start hidden in the system tray (minimised when there is no tray), as the desktop session&apos;s autostart does.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::WorkerClient</name>
    <message>
        <source>Client is out of date. Please download the latest version on </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Socket error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error unpacking data -- format error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>processIncoming: Socket error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password cannot be changed now. Please log in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to get authentication information from the service.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid authentication message received.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Malformed server response.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new password may only contain Latin letters, digits and symbols.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password reset, but the server sent a malformed response. Contact your system administrator.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid security level in the server&apos;s response.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User added, but the server sent a corrupt response.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User added, but the server&apos;s response could not be decoded.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>morvik_clientClass</name>
    <message>
        <source>&amp;Admin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Team</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Radios</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Teams</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Log Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rate &amp;Chart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the rates of the last 5 minutes below the traffic table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Invite User…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Switch Team…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Change Password…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
