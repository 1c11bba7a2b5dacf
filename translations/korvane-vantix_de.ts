<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>ChangePassword</name>
    <message>
        <source>Password Change</source>
        <translation>Passwortänderung</translation>
    </message>
    <message>
        <source>Current:</source>
        <translation>Aktuell:</translation>
    </message>
    <message>
        <source>New:</source>
        <translation>Neu:</translation>
    </message>
    <message>
        <source>Confirm:</source>
        <translation>Bestätigen:</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>A&amp;bbrechen</translation>
    </message>
</context>
<context>
    <name>ClusterAdmin</name>
    <message>
        <source>Team users</source>
        <translation>Benutzer des Teams</translation>
    </message>
    <message>
        <source>The team&apos;s members and invited users, one row each: name, e-mail address, security level, whether a password reset is pending, and status</source>
        <translation>Die Mitglieder und eingeladenen Benutzer des Teams, je eine Zeile: Name, E-Mail-Adresse, Sicherheitsstufe, ob ein Zurücksetzen des Passworts aussteht, und Status</translation>
    </message>
</context>
<context>
    <name>ClusterSelectionDialogClass</name>
    <message>
        <source>Select Team</source>
        <translation>Team auswählen</translation>
    </message>
    <message>
        <source>&amp;Unassign</source>
        <translation>Zuweisung auf&amp;heben</translation>
    </message>
    <message>
        <source>&amp;Accept</source>
        <translation>&amp;Annehmen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>A&amp;bbrechen</translation>
    </message>
    <message>
        <source>Teams</source>
        <translation>Teams</translation>
    </message>
</context>
<context>
    <name>ClusterUserSecurityClass</name>
    <message>
        <source>User Level</source>
        <translation>Benutzerstufe</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Admin</source>
        <translation>Admin</translation>
    </message>
    <message>
        <source>Supervisor</source>
        <translation>Supervisor</translation>
    </message>
    <message>
        <source>Security &amp;level:</source>
        <translation>Sicherheits&amp;stufe:</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>Login</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>The network interface whose address the telemetry is re-sent on, one UDP port per radio; the Q7 server listens there.</source>
        <translation>Die Netzwerkschnittstelle, auf deren Adresse die Telemetrie weitergesendet wird, ein UDP-Port je Funkgerät; dort lauscht der Q7-Server.</translation>
    </message>
    <message>
        <source>After joining the team, write the Q7 server&apos;s configuration for the team&apos;s radios and start the server.</source>
        <translation>Nach dem Beitritt zum Team die Konfiguration des Q7-Servers für die Funkgeräte des Teams schreiben und den Server starten.</translation>
    </message>
    <message>
        <source>&amp;Username:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <source>&amp;Interface:</source>
        <translation>&amp;Schnittstelle:</translation>
    </message>
    <message>
        <source>Open &amp;Q7:</source>
        <translation>&amp;Q7 öffnen:</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>Abbre&amp;chen</translation>
    </message>
    <message>
        <source>Ser&amp;vice:</source>
        <translation>&amp;Dienst:</translation>
    </message>
    <message>
        <source>The service to log in to, by a name of your choice; type a new name to add one.</source>
        <translation>Der Dienst, bei dem Sie sich anmelden, unter einem Namen Ihrer Wahl; geben Sie einen neuen Namen ein, um einen hinzuzufügen.</translation>
    </message>
    <message>
        <source>A&amp;ddress:</source>
        <translation>Adr&amp;esse:</translation>
    </message>
    <message>
        <source>The service&apos;s host name or address, and its port if it is not 13000: &quot;relay.example.org&quot; or &quot;relay.example.org:13000&quot;.</source>
        <translation>Host-Name oder Adresse des Dienstes und sein Port, wenn er nicht 13000 ist: „relay.example.org“ oder „relay.example.org:13000“.</translation>
    </message>
    <message>
        <source>Keep the password in the desktop&apos;s keychain, never in a file.</source>
        <translation>Das Passwort im Schlüsselbund des Desktops aufbewahren, nie in einer Datei.</translation>
    </message>
    <message>
        <source>&amp;Remember password</source>
        <translation>Passwort &amp;merken</translation>
    </message>
    <message>
        <source>Log in with the remembered password as soon as the program starts.</source>
        <translation>Mit dem gemerkten Passwort anmelden, sobald das Programm startet.</translation>
    </message>
    <message>
        <source>Log in &amp;automatically</source>
        <translation>&amp;Automatisch anmelden</translation>
    </message>
    <message>
        <source>&amp;Start with the desktop session, minimised to the tray</source>
        <translation>Mit der Desktop-Sitzung s&amp;tarten, minimiert im Infobereich</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Network Error</source>
        <translation>Netzwerkfehler</translation>
    </message>
    <message>
        <source>The network sockets could not be initialized.</source>
        <translation>Die Netzwerk-Sockets konnten nicht initialisiert werden.</translation>
    </message>
    <message>
        <source>Single Instance</source>
        <translation>Einzelne Instanz</translation>
    </message>
</context>
<context>
    <name>RadioEditClass</name>
    <message>
        <source>Radio</source>
        <translation>Funkgerät</translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation>Seriennummer:</translation>
    </message>
    <message>
        <source>IMEI:</source>
        <translation>IMEI:</translation>
    </message>
    <message>
        <source>Prefix:</source>
        <translation>Präfix:</translation>
    </message>
    <message>
        <source>Suffix:</source>
        <translation>Suffix:</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>A&amp;bbrechen</translation>
    </message>
</context>
<context>
    <name>RadioSecurity</name>
    <message>
        <source>Available</source>
        <translation>Verfügbar</translation>
    </message>
    <message>
        <source>Assign</source>
        <translation>Zuweisen</translation>
    </message>
    <message>
        <source>Unassign</source>
        <translation>Zuweisung aufheben</translation>
    </message>
    <message>
        <source>Assigned</source>
        <translation>Zugewiesen</translation>
    </message>
    <message>
        <source>Available radios</source>
        <translation>Verfügbare Funkgeräte</translation>
    </message>
    <message>
        <source>Assigned radios</source>
        <translation>Zugewiesene Funkgeräte</translation>
    </message>
</context>
<context>
    <name>RadioTraffic</name>
    <message>
        <source>bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>KiB</source>
        <translation>KiB</translation>
    </message>
    <message>
        <source>MiB</source>
        <translation>MiB</translation>
    </message>
</context>
<context>
    <name>RadioTrafficClass</name>
    <message>
        <source>Radio traffic</source>
        <translation>Funkverkehr</translation>
    </message>
    <message>
        <source>Rate chart</source>
        <translation>Ratendiagramm</translation>
    </message>
    <message>
        <source>The total rate of the last 5 minutes and that of the selected radio</source>
        <translation>Die Gesamtrate der letzten 5 Minuten und die des ausgewählten Funkgeräts</translation>
    </message>
    <message>
        <source>One row per radio of the team: its serial number, the data received, when the last packet came, the packets, the rate and the UDP port it is re-sent to</source>
        <translation>Eine Zeile je Funkgerät des Teams: Seriennummer, empfangene Daten, wann das letzte Paket kam, Pakete, Rate und der UDP-Port, an den es weitergesendet wird</translation>
    </message>
</context>
<context>
    <name>RememberedChoices</name>
    <message>
        <source>The keychain is locked: type the password, or unlock it and log in again</source>
        <translation>Der Schlüsselbund ist gesperrt: Geben Sie das Passwort ein, oder entsperren Sie ihn und melden Sie sich erneut an</translation>
    </message>
</context>
<context>
    <name>TelemetryServerConfig</name>
    <message>
        <source>Resource unavailable.</source>
        <translation>Ressource nicht verfügbar.</translation>
    </message>
    <message>
        <source>File system access denied.</source>
        <translation>Zugriff auf das Dateisystem verweigert.</translation>
    </message>
    <message>
        <source>Failed to launch Q7 Server.</source>
        <translation>Der Q7-Server konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>Q7 Server installation not found at %1.</source>
        <translation>Keine Installation des Q7-Servers unter %1 gefunden.</translation>
    </message>
</context>
<context>
    <name>UserEdit</name>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Admin</source>
        <translation>Admin</translation>
    </message>
    <message>
        <source>Supervisor</source>
        <translation>Supervisor</translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>&amp;Email:</source>
        <translation>&amp;E-Mail:</translation>
    </message>
    <message>
        <source>A&amp;dmin?</source>
        <translation>A&amp;dmin?</translation>
    </message>
    <message>
        <source>&amp;Security Level:</source>
        <translation>&amp;Sicherheitsstufe:</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>A&amp;bbrechen</translation>
    </message>
</context>
<context>
    <name>kv::BackAction</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
</context>
<context>
    <name>kv::ChangePassword</name>
    <message>
        <source>Password must be at least 8 characters long and</source>
        <translation>Das Passwort muss mindestens 8 Zeichen lang sein und</translation>
    </message>
    <message>
        <source>contain a mix of lowercase and uppercase characters.</source>
        <translation>Klein- und Großbuchstaben enthalten.</translation>
    </message>
    <message>
        <source>It must contain at least one number and one special character.</source>
        <translation>Es muss mindestens eine Ziffer und ein Sonderzeichen enthalten.</translation>
    </message>
    <message>
        <source>Password change is required.</source>
        <translation>Eine Passwortänderung ist erforderlich.</translation>
    </message>
    <message>
        <source>Password must be at least 8 characters long.</source>
        <translation>Das Passwort muss mindestens 8 Zeichen lang sein.</translation>
    </message>
    <message>
        <source>New password cannot be the same as the old password.</source>
        <translation>Das neue Passwort darf nicht dem alten entsprechen.</translation>
    </message>
    <message>
        <source>New passwords do not match.</source>
        <translation>Die neuen Passwörter stimmen nicht überein.</translation>
    </message>
    <message>
        <source>Password requires at least one special character.</source>
        <translation>Das Passwort braucht mindestens ein Sonderzeichen.</translation>
    </message>
    <message>
        <source>Password needs at least one digit, one uppercase and one lowercase letter.</source>
        <translation>Das Passwort braucht mindestens eine Ziffer, einen Groß- und einen Kleinbuchstaben.</translation>
    </message>
    <message>
        <source>Password may only contain Latin letters, digits and symbols.</source>
        <translation>Das Passwort darf nur lateinische Buchstaben, Ziffern und Symbole enthalten.</translation>
    </message>
    <message>
        <source>At least 8 characters</source>
        <translation>Mindestens 8 Zeichen</translation>
    </message>
    <message>
        <source>A lowercase letter</source>
        <translation>Ein Kleinbuchstabe</translation>
    </message>
    <message>
        <source>An uppercase letter</source>
        <translation>Ein Großbuchstabe</translation>
    </message>
    <message>
        <source>A digit</source>
        <translation>Eine Ziffer</translation>
    </message>
    <message>
        <source>A special character</source>
        <translation>Ein Sonderzeichen</translation>
    </message>
    <message>
        <source>Only Latin letters, digits and symbols</source>
        <translation>Nur lateinische Buchstaben, Ziffern und Symbole</translation>
    </message>
    <message>
        <source>Different from the current password</source>
        <translation>Anders als das aktuelle Passwort</translation>
    </message>
    <message>
        <source>Both new passwords match</source>
        <translation>Beide neuen Passwörter stimmen überein</translation>
    </message>
    <message>
        <source>&amp;Log Out</source>
        <translation>Ab&amp;melden</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>A&amp;bbrechen</translation>
    </message>
</context>
<context>
    <name>kv::ClusterAdmin</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Security Level</source>
        <translation>Sicherheitsstufe</translation>
    </message>
    <message>
        <source>Reset Password?</source>
        <translation>Passwort zurückgesetzt?</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Reset Password</source>
        <translation>Passwort zurücksetzen</translation>
    </message>
    <message>
        <source>Radios</source>
        <translation>Funkgeräte</translation>
    </message>
    <message>
        <source>Level %1</source>
        <translation>Stufe %1</translation>
    </message>
    <message>
        <source>Invited</source>
        <translation>Eingeladen</translation>
    </message>
    <message>
        <source>Member</source>
        <translation>Mitglied</translation>
    </message>
    <message>
        <source>Invitation sent, not yet accepted</source>
        <translation>Einladung verschickt, noch nicht angenommen</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Password Reset</source>
        <translation>Passwort zurückgesetzt</translation>
    </message>
    <message>
        <source>The password of %1 has been reset to &quot;%2&quot; and copied to the clipboard. It must be changed at the next login.</source>
        <translation>Das Passwort von %1 wurde auf „%2“ zurückgesetzt und in die Zwischenablage kopiert. Es muss bei der nächsten Anmeldung geändert werden.</translation>
    </message>
    <message>
        <source>It&apos;s You</source>
        <translation>Das sind Sie</translation>
    </message>
    <message>
        <source>You cannot remove yourself from the team.</source>
        <translation>Sie können sich nicht selbst aus dem Team entfernen.</translation>
    </message>
    <message>
        <source>Remove User</source>
        <translation>Benutzer entfernen</translation>
    </message>
    <message>
        <source>Remove %1 from the team?</source>
        <translation>%1 aus dem Team entfernen?</translation>
    </message>
    <message>
        <source>Invitation Pending</source>
        <translation>Einladung offen</translation>
    </message>
    <message>
        <source>This user has not accepted the team invitation yet. You can manage the account once they have.</source>
        <translation>Dieser Benutzer hat die Einladung ins Team noch nicht angenommen. Sie können das Konto verwalten, sobald er es getan hat.</translation>
    </message>
    <message>
        <source>Reset the password of %1? They will have to change it at their next login.</source>
        <translation>Das Passwort von %1 zurücksetzen? Es muss bei der nächsten Anmeldung geändert werden.</translation>
    </message>
    <message>
        <source>You cannot change your own security level in the team.</source>
        <translation>Sie können Ihre eigene Sicherheitsstufe im Team nicht ändern.</translation>
    </message>
    <message>
        <source>This invitation has not been accepted yet. To change the user&apos;s team access, remove the invitation and send a new one.</source>
        <translation>Diese Einladung wurde noch nicht angenommen. Um den Teamzugang des Benutzers zu ändern, entfernen Sie die Einladung und verschicken Sie eine neue.</translation>
    </message>
    <message>
        <source>You have access to every radio.</source>
        <translation>Sie haben Zugriff auf alle Funkgeräte.</translation>
    </message>
    <message>
        <source>%1 users have access to every radio.</source>
        <translation>Benutzer der Stufe %1 haben Zugriff auf alle Funkgeräte.</translation>
    </message>
    <message>
        <source>Your own password cannot be reset here.</source>
        <translation>Ihr eigenes Passwort kann hier nicht zurückgesetzt werden.</translation>
    </message>
    <message>
        <source>Back to the traffic view (Esc)</source>
        <translation>Zurück zur Datenverkehrsansicht (Esc)</translation>
    </message>
    <message>
        <source>Invite…</source>
        <translation>Einladen …</translation>
    </message>
    <message>
        <source>Team Security…</source>
        <translation>Teamrechte …</translation>
    </message>
</context>
<context>
    <name>kv::ClusterSelectionDialog</name>
    <message>
        <source>&amp;Reject</source>
        <translation>Ab&amp;lehnen</translation>
    </message>
    <message>
        <source>Review Invitations</source>
        <translation>Einladungen prüfen</translation>
    </message>
    <message>
        <source>&amp;Log Out</source>
        <translation>Ab&amp;melden</translation>
    </message>
</context>
<context>
    <name>kv::ClusterUserSecurity</name>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>A&amp;bbrechen</translation>
    </message>
    <message>
        <source>Security &amp;level of %1:</source>
        <translation>Sicherheits&amp;stufe von %1:</translation>
    </message>
    <message>
        <source>Security &amp;level of %1 in the team %2:</source>
        <translation>Sicherheits&amp;stufe von %1 im Team %2:</translation>
    </message>
</context>
<context>
    <name>kv::ConnectionLog</name>
    <message>
        <source>Reconnecting to %1 (attempt %2)</source>
        <translation>Neu verbinden mit %1 (Versuch %2)</translation>
    </message>
    <message>
        <source>Connecting to %1</source>
        <translation>Verbinden mit %1</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Joined the team %1</source>
        <translation>Dem Team %1 beigetreten</translation>
    </message>
    <message>
        <source>Logged out</source>
        <translation>Abgemeldet</translation>
    </message>
</context>
<context>
    <name>kv::ConnectionLogWindow</name>
    <message>
        <source>Connection Log</source>
        <translation>Verbindungsprotokoll</translation>
    </message>
    <message>
        <source>Connection log</source>
        <translation>Verbindungsprotokoll</translation>
    </message>
</context>
<context>
    <name>kv::ConnectionStatusBar</name>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Service: %1</source>
        <translation>Dienst: %1</translation>
    </message>
    <message>
        <source>UDP: %1</source>
        <translation>UDP: %1</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Verbindung wird aufgebaut …</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Getrennt</translation>
    </message>
    <message>
        <source>Client is out of date</source>
        <translation>Client ist veraltet</translation>
    </message>
    <message>
        <source>Interface: %1</source>
        <translation>Schnittstelle: %1</translation>
    </message>
    <message>
        <source>Team: %1</source>
        <translation>Team: %1</translation>
    </message>
    <message>
        <source>Reconnecting (attempt %1)...</source>
        <translation>Neu verbinden (Versuch %1)...</translation>
    </message>
    <message>
        <source>Disconnected: %1</source>
        <translation>Getrennt: %1</translation>
    </message>
    <message>
        <source>The connection to the service</source>
        <translation>Die Verbindung zum Dienst</translation>
    </message>
    <message>
        <source>Whether telemetry is re-sent on the network interface</source>
        <translation>Ob Telemetrie über die Netzwerkschnittstelle weitergesendet wird</translation>
    </message>
    <message>
        <source>The joined team</source>
        <translation>Das beigetretene Team</translation>
    </message>
    <message>
        <source>The network interface telemetry is re-sent on</source>
        <translation>Die Netzwerkschnittstelle, über die Telemetrie weitergesendet wird</translation>
    </message>
    <message>
        <source>The service logged in to</source>
        <translation>Der angemeldete Dienst</translation>
    </message>
</context>
<context>
    <name>kv::DesktopIntegration</name>
    <message>
        <source>Connection lost</source>
        <translation>Verbindung verloren</translation>
    </message>
    <message>
        <source>Reconnecting to %1.</source>
        <translation>Verbindung mit %1 wird wiederhergestellt.</translation>
    </message>
    <message>
        <source>Connected again</source>
        <translation>Wieder verbunden</translation>
    </message>
    <message>
        <source>Team: %1</source>
        <translation>Team: %1</translation>
    </message>
    <message>
        <source>Session ended</source>
        <translation>Sitzung beendet</translation>
    </message>
    <message>
        <source>The service refused the session. Log in again to go on.</source>
        <translation>Der Dienst hat die Sitzung abgelehnt. Melden Sie sich erneut an, um fortzufahren.</translation>
    </message>
    <message>
        <source>Connected: %1</source>
        <translation>Verbunden: %1</translation>
    </message>
    <message>
        <source>Reconnecting...</source>
        <translation>Verbindung wird wiederhergestellt …</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Verbindung wird aufgebaut …</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Korvane Vantix</source>
        <translation>Korvane Vantix</translation>
    </message>
    <message>
        <source>Quit Korvane Vantix, or keep it running minimised?</source>
        <translation>Korvane Vantix beenden oder minimiert weiterlaufen lassen?</translation>
    </message>
    <message>
        <source>Radio %1 has sent nothing for %2 s.</source>
        <translation>Funkgerät %1 hat seit %2 s nichts gesendet.</translation>
    </message>
    <message numerus="yes">
        <source>%n radios have sent nothing for %1 s or more.</source>
        <translation>
            <numerusform>%n Funkgerät hat seit %1 s oder länger nichts gesendet.</numerusform>
            <numerusform>%n Funkgeräte haben seit %1 s oder länger nichts gesendet.</numerusform>
        </translation>
    </message>
    <message>
        <source>Radio silent</source>
        <translation>Funkgerät stumm</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Minimise</source>
        <translation>&amp;Minimieren</translation>
    </message>
    <message>
        <source>Korvane Vantix is still running</source>
        <translation>Korvane Vantix läuft weiter</translation>
    </message>
    <message>
        <source>It keeps relaying from the system tray. To quit, choose Quit in the tray icon&apos;s menu or File &gt; Quit.</source>
        <translation>Es leitet im Infobereich weiter. Zum Beenden im Menü des Symbols im Infobereich oder unter Datei &gt; Beenden „Beenden“ wählen.</translation>
    </message>
</context>
<context>
    <name>kv::HelpMenu</name>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Korvane Vantix &amp;Help</source>
        <translation>Korvane Vantix-&amp;Hilfe</translation>
    </message>
    <message>
        <source>Open &amp;Log Folder</source>
        <translation>&amp;Protokollordner öffnen</translation>
    </message>
    <message>
        <source>&amp;About Korvane Vantix</source>
        <translation>&amp;Über Korvane Vantix</translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation>Über &amp;Qt</translation>
    </message>
    <message>
        <source>Relays the telemetry of your team&apos;s radios from the service to the local telemetry server.</source>
        <translation>Leitet die Telemetrie der Funkgeräte Ihres Teams vom Dienst an den lokalen Telemetrieserver weiter.</translation>
    </message>
    <message>
        <source>Service: %1</source>
        <translation>Dienst: %1</translation>
    </message>
    <message>
        <source>Qt version: %1</source>
        <translation>Qt-Version: %1</translation>
    </message>
    <message>
        <source>Licensed under the MIT License.</source>
        <translation>Lizenziert unter der MIT-Lizenz.</translation>
    </message>
    <message>
        <source>Korvane Vantix receives the telemetry of your team&apos;s radios from the service and re-sends each packet unchanged as one UDP datagram on the network interface you choose, to one port per radio: 13000 plus the radio&apos;s serial number. The Q7 telemetry server listens there.</source>
        <translation>Korvane Vantix empfängt die Telemetrie der Funkgeräte Ihres Teams vom Dienst und sendet jedes Paket unverändert als ein UDP-Datagramm auf der gewählten Netzwerkschnittstelle weiter, an einen Port je Funkgerät: 13000 plus die Seriennummer des Funkgeräts. Dort lauscht der Q7-Telemetrieserver.</translation>
    </message>
    <message>
        <source>Logging in</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Enter your user name and password and choose the interface. Tick Open Q7 to have the Q7 server configured for your team&apos;s radios and started. If your account belongs to several teams, choose one.</source>
        <translation>Geben Sie Benutzername und Passwort ein und wählen Sie die Schnittstelle. Kreuzen Sie „Q7 öffnen“ an, damit der Q7-Server für die Funkgeräte Ihres Teams konfiguriert und gestartet wird. Gehört Ihr Konto zu mehreren Teams, wählen Sie eines aus.</translation>
    </message>
    <message>
        <source>While connected</source>
        <translation>Während der Verbindung</translation>
    </message>
    <message>
        <source>The traffic view shows one row per radio with the data received and the time of its last packet. The status bar shows the connection, the UDP sender, the team, the interface and the service. After a drop the program reconnects and joins the team again by itself.</source>
        <translation>Die Verkehrsansicht zeigt eine Zeile je Funkgerät mit den empfangenen Daten und der Zeit des letzten Pakets. Die Statusleiste zeigt die Verbindung, den UDP-Sender, das Team, die Schnittstelle und den Dienst. Nach einem Abbruch verbindet sich das Programm selbst wieder und tritt dem Team erneut bei.</translation>
    </message>
    <message>
        <source>Team administration</source>
        <translation>Teamverwaltung</translation>
    </message>
    <message>
        <source>Team administrators invite users by email, remove them, reset their passwords, set their security level and choose the radios that users of level Normal may use.</source>
        <translation>Teamadministratoren laden Benutzer per E-Mail ein, entfernen sie, setzen ihre Passwörter zurück, legen ihre Sicherheitsstufe fest und wählen die Funkgeräte, die Benutzer der Stufe Normal verwenden dürfen.</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>Protokolle</translation>
    </message>
    <message>
        <source>Korvane Vantix Help</source>
        <translation>Korvane Vantix-Hilfe</translation>
    </message>
    <message>
        <source>About Korvane Vantix</source>
        <translation>Über Korvane Vantix</translation>
    </message>
    <message>
        <source>Open Log Folder</source>
        <translation>Protokollordner öffnen</translation>
    </message>
    <message>
        <source>The log folder %1 could not be opened.</source>
        <translation>Der Protokollordner %1 konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Configuration folder: %1</source>
        <translation>Konfigurationsordner: %1</translation>
    </message>
    <message>
        <source>Log folder: %1</source>
        <translation>Protokollordner: %1</translation>
    </message>
    <message>
        <source>The connection log logwc.txt and the sender&apos;s log log.txt are in the log folder %1. Help &gt; Open Log Folder opens it.</source>
        <translation>Das Verbindungsprotokoll logwc.txt und das Protokoll des Senders log.txt liegen im Protokollordner %1. Hilfe &gt; Protokollordner öffnen öffnet ihn.</translation>
    </message>
</context>
<context>
    <name>kv::LoginDialog</name>
    <message>
        <source>Service: %1</source>
        <translation>Dienst: %1</translation>
    </message>
    <message>
        <source>Connecting to %1…</source>
        <translation>Verbindung mit %1 wird aufgebaut …</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Verbindung wird aufgebaut</translation>
    </message>
    <message>
        <source>Service name</source>
        <translation>Name des Dienstes</translation>
    </message>
</context>
<context>
    <name>kv::LoginFlow</name>
    <message>
        <source>Success</source>
        <translation>Erfolg</translation>
    </message>
    <message>
        <source>Invitations accepted.</source>
        <translation>Einladungen angenommen.</translation>
    </message>
    <message>
        <source>Invitations rejected.</source>
        <translation>Einladungen abgelehnt.</translation>
    </message>
    <message>
        <source>The last connection is still closing. Please try again.</source>
        <translation>Die letzte Verbindung wird noch geschlossen. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>Authentication failed.</source>
        <translation>Anmeldung fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Out of Date</source>
        <translation>Veraltet</translation>
    </message>
    <message>
        <source>The client software is out of date. Please update the client.</source>
        <translation>Die Client-Software ist veraltet. Bitte aktualisieren Sie den Client.</translation>
    </message>
    <message>
        <source>You are logged in, but you are not a member of any team. Please contact your team administrator.</source>
        <translation>Sie sind angemeldet, aber Mitglied keines Teams. Bitte wenden Sie sich an Ihren Teamadministrator.</translation>
    </message>
    <message>
        <source>Team</source>
        <translation>Team</translation>
    </message>
    <message>
        <source>Team not found.</source>
        <translation>Team nicht gefunden.</translation>
    </message>
    <message>
        <source>You do not have access to this team. Contact the team manager to request access.</source>
        <translation>Sie haben keinen Zugang zu diesem Team. Bitten Sie den Teamverwalter um Zugang.</translation>
    </message>
    <message>
        <source>This team has reached its maximum number of connections.</source>
        <translation>Dieses Team hat die Höchstzahl an Verbindungen erreicht.</translation>
    </message>
    <message>
        <source>Team Invitations</source>
        <translation>Teameinladungen</translation>
    </message>
    <message>
        <source>You have pending team invitations. Do you want to review them?</source>
        <translation>Sie haben offene Teameinladungen. Möchten Sie sie ansehen?</translation>
    </message>
    <message>
        <source>The teams whose invitations you accept are available from your next login.</source>
        <translation>Die Teams, deren Einladungen Sie annehmen, stehen ab Ihrer nächsten Anmeldung zur Verfügung.</translation>
    </message>
    <message>
        <source>The service at %1 cannot be reached: %2.</source>
        <translation>Der Dienst unter %1 ist nicht erreichbar: %2.</translation>
    </message>
    <message>
        <source>Invitations accepted. Log in again to join your new teams.</source>
        <translation>Einladungen angenommen. Melden Sie sich erneut an, um Ihren neuen Teams beizutreten.</translation>
    </message>
    <message>
        <source>Reject the invitations?</source>
        <translation>Die Einladungen ablehnen?</translation>
    </message>
    <message>
        <source>Service Administrator</source>
        <translation>Dienstadministrator</translation>
    </message>
    <message>
        <source>This is a service administrator account. This client serves the members of teams: log in with a team member&apos;s or a team administrator&apos;s account instead, or administer the service with the service&apos;s own administration tools.</source>
        <translation>Dies ist ein Konto eines Dienstadministrators. Dieser Client dient den Mitgliedern von Teams: Melden Sie sich stattdessen mit dem Konto eines Teammitglieds oder eines Teamadministrators an, oder verwalten Sie den Dienst mit dessen eigenen Verwaltungswerkzeugen.</translation>
    </message>
</context>
<context>
    <name>kv::MainWindow</name>
    <message>
        <source>Korvane Vantix</source>
        <translation>Korvane Vantix</translation>
    </message>
    <message>
        <source>No usable network interface: telemetry will not be re-sent</source>
        <translation>Keine nutzbare Netzwerkschnittstelle: die Telemetrie wird nicht weitergesendet</translation>
    </message>
    <message>
        <source>Settings file not used: %1</source>
        <translation>Einstellungsdatei nicht verwendet: %1</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Request rejected due to insufficient permissions.</source>
        <translation>Anfrage wegen fehlender Berechtigung abgelehnt.</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Request Failed</source>
        <translation>Anfrage fehlgeschlagen</translation>
    </message>
    <message>
        <source>Q7 Server</source>
        <translation>Q7-Server</translation>
    </message>
    <message>
        <source>Connection &amp;Log…</source>
        <translation>&amp;Verbindungsprotokoll …</translation>
    </message>
    <message>
        <source>More tool bar commands</source>
        <translation>Weitere Befehle der Werkzeugleiste</translation>
    </message>
    <message>
        <source>Resize the window</source>
        <translation>Fenstergröße ändern</translation>
    </message>
</context>
<context>
    <name>kv::NoticeGate</name>
    <message numerus="yes">
        <source>(%n more)</source>
        <translation>
            <numerusform>(%n weitere)</numerusform>
            <numerusform>(%n weitere)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kv::PasswordChangeFlow</name>
    <message>
        <source>Password Changed</source>
        <translation>Passwort geändert</translation>
    </message>
    <message>
        <source>Your password has been changed.</source>
        <translation>Ihr Passwort wurde geändert.</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Password change failed: %1</source>
        <translation>Passwortänderung fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>not connected to the service. Try again once the connection is back.</source>
        <translation>keine Verbindung zum Dienst. Bitte erneut versuchen, sobald die Verbindung wieder steht.</translation>
    </message>
</context>
<context>
    <name>kv::RadioSecurity</name>
    <message>
        <source>Back to the team&apos;s users (Esc)</source>
        <translation>Zurück zu den Benutzern des Teams (Esc)</translation>
    </message>
</context>
<context>
    <name>kv::RadioTraffic</name>
    <message>
        <source>Radio %1</source>
        <translation>Funkgerät %1</translation>
    </message>
    <message>
        <source>No radios of this team are assigned to you.</source>
        <translation>Ihnen sind keine Funkgeräte dieses Teams zugewiesen.</translation>
    </message>
</context>
<context>
    <name>kv::RateChart</name>
    <message>
        <source>5 min ago</source>
        <translation>vor 5 min</translation>
    </message>
    <message>
        <source>now</source>
        <translation>jetzt</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Gesamt</translation>
    </message>
    <message>
        <source>%1 KiB/s</source>
        <translation>%1 KiB/s</translation>
    </message>
</context>
<context>
    <name>kv::ReconnectCountdown</name>
    <message>
        <source>Retry now</source>
        <translation>Jetzt erneut versuchen</translation>
    </message>
    <message>
        <source>Reconnecting...</source>
        <translation>Verbindung wird wiederhergestellt …</translation>
    </message>
    <message>
        <source>Team full, retrying in %1 s</source>
        <translation>Team voll, neuer Versuch in %1 s</translation>
    </message>
    <message>
        <source>Reconnecting in %1 s</source>
        <translation>Neue Verbindung in %1 s</translation>
    </message>
    <message>
        <source>Attempt %1</source>
        <translation>Versuch %1</translation>
    </message>
    <message>
        <source>Reconnection</source>
        <translation>Wiederverbindung</translation>
    </message>
</context>
<context>
    <name>kv::RememberedChoices</name>
    <message>
        <source>Set by the environment (%1, %2).</source>
        <translation>Durch die Umgebung festgelegt (%1, %2).</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
</context>
<context>
    <name>kv::SecurityLevel</name>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Admin</source>
        <translation>Admin</translation>
    </message>
    <message>
        <source>Supervisor</source>
        <translation>Supervisor</translation>
    </message>
</context>
<context>
    <name>kv::Session</name>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Gestartet</translation>
    </message>
    <message>
        <source>Down — port %1 on %2 in use</source>
        <translation>Aus – Port %1 auf %2 belegt</translation>
    </message>
    <message>
        <source>Down — port %1 on %2: %3</source>
        <translation>Aus – Port %1 auf %2: %3</translation>
    </message>
    <message>
        <source>the name %1 was not found</source>
        <translation>der Name %1 wurde nicht gefunden</translation>
    </message>
    <message>
        <source>connection refused</source>
        <translation>Verbindung abgelehnt</translation>
    </message>
    <message numerus="yes">
        <source>no answer within %n s</source>
        <translation>
            <numerusform>keine Antwort innerhalb von %n s</numerusform>
            <numerusform>keine Antwort innerhalb von %n s</numerusform>
        </translation>
    </message>
    <message>
        <source>the host or its network cannot be reached</source>
        <translation>der Rechner oder sein Netz ist nicht erreichbar</translation>
    </message>
    <message>
        <source>the service closed the connection</source>
        <translation>der Dienst hat die Verbindung geschlossen</translation>
    </message>
    <message>
        <source>the service stopped answering</source>
        <translation>der Dienst antwortet nicht mehr</translation>
    </message>
    <message>
        <source>the service sent data this client cannot read</source>
        <translation>der Dienst hat Daten gesendet, die dieses Programm nicht lesen kann</translation>
    </message>
    <message>
        <source>requests could no longer be sent</source>
        <translation>Anfragen konnten nicht mehr gesendet werden</translation>
    </message>
    <message>
        <source>the system could not open a connection</source>
        <translation>das System konnte keine Verbindung öffnen</translation>
    </message>
</context>
<context>
    <name>kv::SingleInstance</name>
    <message>
        <source>%1 is in the way and cannot be removed; starting without the single-instance lock, so a second start opens a second window.</source>
        <translation>%1 steht im Weg und lässt sich nicht entfernen; der Start geht ohne die Sperre gegen eine zweite Instanz weiter, ein zweiter Start öffnet also ein zweites Fenster.</translation>
    </message>
</context>
<context>
    <name>kv::TeamAdministration</name>
    <message>
        <source>Email address of the user to invite:</source>
        <translation>E-Mail-Adresse des einzuladenden Benutzers:</translation>
    </message>
    <message>
        <source>Invite User</source>
        <translation>Benutzer einladen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid email address.</source>
        <translation>„%1“ ist keine gültige E-Mail-Adresse.</translation>
    </message>
    <message>
        <source>Already in the Team</source>
        <translation>Bereits im Team</translation>
    </message>
    <message>
        <source>No Such User</source>
        <translation>Benutzer unbekannt</translation>
    </message>
    <message>
        <source>User Created</source>
        <translation>Benutzer angelegt</translation>
    </message>
    <message>
        <source>User %1 has been created. The password for the first login is &quot;%2&quot; and has been copied to the clipboard. The user will now be invited to join this team.</source>
        <translation>Der Benutzer %1 wurde angelegt. Das Passwort für die erste Anmeldung lautet „%2“ und wurde in die Zwischenablage kopiert. Der Benutzer wird nun ins Team eingeladen.</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Erfolg</translation>
    </message>
    <message>
        <source>User has been invited to the team.</source>
        <translation>Der Benutzer wurde ins Team eingeladen.</translation>
    </message>
    <message>
        <source>The account %1 is already a member of this team.</source>
        <translation>Das Konto %1 ist bereits Mitglied dieses Teams.</translation>
    </message>
    <message>
        <source>No account uses the email address %1. Do you want to register one?</source>
        <translation>Kein Konto verwendet die E-Mail-Adresse %1. Möchten Sie eines registrieren?</translation>
    </message>
</context>
<context>
    <name>kv::TrafficModel</name>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 h</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>0 bytes</source>
        <translation>0 Bytes</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>silent %1</source>
        <translation>stumm seit %1</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keiner</translation>
    </message>
    <message>
        <source>%1 ago</source>
        <translation>vor %1</translation>
    </message>
    <message>
        <source>Radio</source>
        <translation>Funkgerät</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Daten</translation>
    </message>
    <message>
        <source>Last Rx</source>
        <translation>Letzter Empfang</translation>
    </message>
    <message>
        <source>Packets</source>
        <translation>Pakete</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Rate</translation>
    </message>
    <message>
        <source>UDP port</source>
        <translation>UDP-Port</translation>
    </message>
    <message>
        <source>%1 pkt/s, %2 KiB/s</source>
        <translation>%1 Pakete/s, %2 KiB/s</translation>
    </message>
</context>
<context>
    <name>kv::TrayIcon</name>
    <message>
        <source>Log Out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Korvane Vantix</source>
        <translation>Korvane Vantix</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Switch Team…</source>
        <translation>Team wechseln …</translation>
    </message>
    <message>
        <source>Retry now</source>
        <translation>Jetzt erneut versuchen</translation>
    </message>
    <message>
        <source>Silent radios: %1</source>
        <translation>Stumme Funkgeräte: %1</translation>
    </message>
</context>
<context>
    <name>kv::UDPBroadcast</name>
    <message>
        <source>Down</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Transmitting</source>
        <translation>Sendet</translation>
    </message>
    <message>
        <source>no socket</source>
        <translation>kein Socket</translation>
    </message>
    <message>
        <source>Failing: %1</source>
        <translation>Fehler: %1</translation>
    </message>
</context>
<context>
    <name>kv::UserEdit</name>
    <message>
        <source>Enter a name and a valid email address.</source>
        <translation>Geben Sie einen Namen und eine gültige E-Mail-Adresse ein.</translation>
    </message>
</context>
<context>
    <name>kv::WindowCommandLine</name>
    <message>
        <source>Desktop client of the Korvane telemetry relay service: logs in to a team and re-sends the telemetry of its radios to the local telemetry server. Qt&apos;s own options, such as -platform NAME, apply as well.</source>
        <translation>Desktop-Client des Korvane-Telemetrie-Relaisdienstes: meldet sich bei einem Team an und sendet die Telemetrie seiner Funkgeräte an den lokalen Telemetrieserver weiter. Qts eigene Optionen wie -platform NAME gelten ebenfalls.</translation>
    </message>
    <message>
        <source>Try &quot;%1 --help&quot;.</source>
        <translation>Siehe „%1 --help“.</translation>
    </message>
    <message>
        <source>unexpected argument &quot;%1&quot;</source>
        <translation>unerwartetes Argument „%1“</translation>
    </message>
    <message>
        <source>Start hidden in the system tray (minimised when there is no tray), as the desktop session&apos;s autostart does.</source>
        <translation>Verborgen im Infobereich starten (minimiert, wenn es keinen Infobereich gibt), wie es der Autostart der Desktop-Sitzung tut.</translation>
    </message>
</context>
<context>
    <name>kv::WorkerClient</name>
    <message>
        <source>Client is out of date. Please download the latest version on </source>
        <translation>Der Client ist veraltet. Bitte laden Sie die neueste Version herunter: </translation>
    </message>
    <message>
        <source>Socket error.</source>
        <translation>Socket-Fehler.</translation>
    </message>
    <message>
        <source>Error unpacking data -- format error.</source>
        <translation>Fehler beim Entpacken der Daten – Formatfehler.</translation>
    </message>
    <message>
        <source>processIncoming: Socket error</source>
        <translation>processIncoming: Socket-Fehler</translation>
    </message>
    <message>
        <source>The password cannot be changed now. Please log in again.</source>
        <translation>Das Passwort kann jetzt nicht geändert werden. Bitte melden Sie sich erneut an.</translation>
    </message>
    <message>
        <source>The new password may only contain Latin letters, digits and symbols.</source>
        <translation>Das neue Passwort darf nur lateinische Buchstaben, Ziffern und Symbole enthalten.</translation>
    </message>
    <message>
        <source>Failed to get authentication information from the service.</source>
        <translation>Die Anmeldedaten des Dienstes konnten nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Invalid authentication message received.</source>
        <translation>Ungültige Anmeldenachricht empfangen.</translation>
    </message>
    <message>
        <source>Password reset, but the server sent a malformed response. Contact your system administrator.</source>
        <translation>Passwort zurückgesetzt, aber der Server hat eine fehlerhafte Antwort geschickt. Wenden Sie sich an Ihren Systemadministrator.</translation>
    </message>
    <message>
        <source>Malformed server response.</source>
        <translation>Fehlerhafte Antwort des Servers.</translation>
    </message>
    <message>
        <source>Invalid security level in the server&apos;s response.</source>
        <translation>Ungültige Sicherheitsstufe in der Antwort des Servers.</translation>
    </message>
    <message>
        <source>User added, but the server sent a corrupt response.</source>
        <translation>Benutzer hinzugefügt, aber der Server hat eine beschädigte Antwort geschickt.</translation>
    </message>
    <message>
        <source>User added, but the server&apos;s response could not be decoded.</source>
        <translation>Benutzer hinzugefügt, aber die Antwort des Servers konnte nicht gelesen werden.</translation>
    </message>
</context>
<context>
    <name>morvik_clientClass</name>
    <message>
        <source>&amp;Admin</source>
        <translation>&amp;Admin</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Team</source>
        <translation>&amp;Team</translation>
    </message>
    <message>
        <source>&amp;Radios</source>
        <translation>&amp;Funkgeräte</translation>
    </message>
    <message>
        <source>&amp;Log Out</source>
        <translation>&amp;Abmelden</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Users</source>
        <translation>&amp;Benutzer</translation>
    </message>
    <message>
        <source>Teams</source>
        <translation>Teams</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>Rate &amp;Chart</source>
        <translation>Raten&amp;diagramm</translation>
    </message>
    <message>
        <source>Show the rates of the last 5 minutes below the traffic table</source>
        <translation>Die Raten der letzten 5 Minuten unter der Verkehrstabelle zeigen</translation>
    </message>
    <message>
        <source>&amp;Invite User…</source>
        <translation>Benutzer &amp;einladen …</translation>
    </message>
    <message>
        <source>&amp;Switch Team…</source>
        <translation>Team &amp;wechseln …</translation>
    </message>
    <message>
        <source>&amp;Change Password…</source>
        <translation>&amp;Passwort ändern …</translation>
    </message>
</context>
</TS>
