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
        <source>Instructions</source>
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
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ClusterAdmin</name>
    <message>
        <source>ClusterAdmin</source>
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
        <source>TextLabel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unassign</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accept</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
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
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>Login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Username:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interface:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Q7:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Network error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to initialize network sockets!</source>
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
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RadioSecurity</name>
    <message>
        <source>Radio Security</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assigned</source>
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
        <source>KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MB</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RadioTrafficClass</name>
    <message>
        <source>RadioTraffic</source>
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
        <source>Q7 Server installation not found.</source>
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
</context>
<context>
    <name>UserEdit</name>
    <message>
        <source>User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Admin?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Security Level:</source>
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
        <source>Series</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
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
        <source>Required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A password change is required.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid Password</source>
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
        <source>Password needs at least one digit, uppercase and lowercase character.</source>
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
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invite</source>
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
        <source>Team Security</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Radios</source>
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
        <source>Level %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password for %1 has been reset and will need to be changed at next login. It has been set to &quot;%2&quot; and also copied to the Windows clipboard.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It&apos;s You</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot remove yourself from the team.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to remove this user from the team?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This user has not requested the team invite and you cannot manage the account until the invite is accepted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset password for %1? They will be required to change it at next login attempt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot remove team administrator rights for yourself.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This is an invite that has not been accepted. Remove the invite and issue a new invite to change the user&apos;s team access.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have full access.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User has full access.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::ClusterSelectionDialog</name>
    <message>
        <source>Reject</source>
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
        <source>Login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Authentication failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login successful, however you do are not assigned as a user in a team. Please contact your team administrator.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot execute this command with this client.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out of date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The client software is out of date. Please update the client.</source>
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
        <source>Maximum connections to this team has been exceeded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Team Invites</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have pending team invites, do you wish to review them?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New teams will be available on the next session after accepting the invitations.</source>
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
        <source>Success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invites accepted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invites rejected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User has been invited to the team.</source>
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
        <source>Request Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input the email address for this user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No such user</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This user does not exist, do you want to register an account?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User In Team</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This account is already registered and assigned to this team.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User %1 has been created. Password for first login has been set to &quot;%2&quot; and also copied to the Windows clipboard. User will now be invited to join this team.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Morvik</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::RadioSecurity</name>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::RadioTraffic</name>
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
        <source>0 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Never</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kv::UserEdit</name>
    <message>
        <source>Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email address is not valid.</source>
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
        <source>Password reset, but the server sent a malformed response. Contact system administrator.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Malformed server response</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Malfored server response</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid security response from server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Malformed server response.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User add, but server sent a corrupt response.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User added, but failed to decode server respone.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>morvik_clientClass</name>
    <message>
        <source>Morvik</source>
        <translation type="unfinished"></translation>
    </message>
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
        <source>F2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Users</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Invite User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Teams</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F4</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
