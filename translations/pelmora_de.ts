<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>Accessibility</name>
    <message>
        <source>%1: %2</source>
        <comment>an option button: its group, its caption</comment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>&amp;Delay (1-255)</source>
        <translation>&amp;Verz. (1-255)</translation>
    </message>
    <message>
        <source>D&amp;elay (1-255)</source>
        <translation>V&amp;erz. (1-255)</translation>
    </message>
    <message>
        <source>De&amp;lay (1-255)</source>
        <translation>Ve&amp;rz. (1-255)</translation>
    </message>
    <message>
        <source>Auxiliary Output &amp;1</source>
        <translation>Hilfsausgang &amp;1</translation>
    </message>
    <message>
        <source>Auxiliary Output &amp;2</source>
        <translation>Hilfsausgang &amp;2</translation>
    </message>
    <message>
        <source>Auxiliary Output &amp;3</source>
        <translation>Hilfsausgang &amp;3</translation>
    </message>
    <message>
        <source>&amp;Input Delay (3-600)</source>
        <translation>E&amp;ing.-Verz. (3-600)</translation>
    </message>
    <message>
        <source>Alarm &amp;Sequence</source>
        <translation>&amp;Sequenz</translation>
    </message>
    <message>
        <source>Internal &amp;Buzzer Type</source>
        <translation>Summer&amp;art</translation>
    </message>
    <message>
        <source>Port &amp;Map...</source>
        <translation>Schnittstellen&amp;zuordnung...</translation>
    </message>
    <message>
        <source>%1 delay, seconds</source>
        <comment>a delay box: its setting</comment>
        <translation>%1, Verzögerung in Sekunden</translation>
    </message>
    <message>
        <source>Input delay, milliseconds</source>
        <translation>Eingangsverzögerung in Millisekunden</translation>
    </message>
    <message>
        <source>The alarm point being edited</source>
        <translation>Die bearbeitete Meldestelle</translation>
    </message>
    <message>
        <source>Previous alarm point</source>
        <translation>Vorherige Meldestelle</translation>
    </message>
    <message>
        <source>Next alarm point</source>
        <translation>Nächste Meldestelle</translation>
    </message>
    <message>
        <source>Alarm point %1</source>
        <translation>Meldestelle %1</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>The annunciator&apos;s front panel: one button per alarm point, in rows of four with the highest numbers on top, points 1 to 4 at the bottom left beside the logo</source>
        <translation>Die Front des Meldetableaus: eine Taste je Meldestelle, in Reihen zu vier, die höchsten Nummern oben, die Meldestellen 1 bis 4 unten links neben dem Logo</translation>
    </message>
</context>
<context>
    <name>CommSettings</name>
    <message>
        <source>Communication Settings</source>
        <translation>Kommunikationseinstellungen</translation>
    </message>
    <message>
        <source>&amp;Baud Rate</source>
        <translation>&amp;Baudrate</translation>
    </message>
    <message>
        <source>&amp;Stop Bits</source>
        <translation>&amp;Stoppbits</translation>
    </message>
    <message>
        <source>&amp;Parity</source>
        <translation>&amp;Parität</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>Ungerade</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>Gerade</translation>
    </message>
    <message>
        <source>&amp;COM Port</source>
        <translation>&amp;COM-Port</translation>
    </message>
    <message>
        <source>&amp;Address</source>
        <translation>&amp;Adresse</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>CommunicationLog</name>
    <message>
        <source>Port: COM%1   Device: %2   Line: %3   Slave address: %4   Port %5</source>
        <translation>Port: COM%1   Gerät: %2   Leitung: %3   Slave-Adresse: %4   Port %5</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(keines)</translation>
    </message>
    <message>
        <source>open</source>
        <translation>offen</translation>
    </message>
    <message>
        <source>closed</source>
        <translation>geschlossen</translation>
    </message>
    <message>
        <source>accepted</source>
        <translation>angenommen</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>keine Antwort</translation>
    </message>
    <message>
        <source>wrong CRC</source>
        <translation>falsche CRC</translation>
    </message>
    <message>
        <source>late answer</source>
        <translation>verspätete Antwort</translation>
    </message>
    <message>
        <source>%1 0x%2 (%3 registers)</source>
        <translation>%1 0x%2 (%3 Register)</translation>
    </message>
    <message>
        <source>read</source>
        <translation>lesen</translation>
    </message>
    <message>
        <source>write</source>
        <translation>schreiben</translation>
    </message>
    <message>
        <source>function %1</source>
        <translation>Funktion %1</translation>
    </message>
    <message>
        <source>sent</source>
        <translation>gesendet</translation>
    </message>
    <message>
        <source>received</source>
        <translation>empfangen</translation>
    </message>
    <message>
        <source>Time (ms)</source>
        <translation>Zeit (ms)</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Richtung</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Request</source>
        <translation>Anfrage</translation>
    </message>
    <message>
        <source>Try</source>
        <translation>Versuch</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>failed try</source>
        <translation>fehlgeschlagener Versuch</translation>
    </message>
    <message>
        <source>Communication Log</source>
        <translation>Kommunikationsprotokoll</translation>
    </message>
    <message>
        <source>Frames on the link</source>
        <translation>Telegramme auf der Leitung</translation>
    </message>
    <message>
        <source>One row per frame sent or received, with its request, try and verdict</source>
        <translation>Eine Zeile je gesendetem oder empfangenem Telegramm, mit Anfrage, Versuch und Ergebnis</translation>
    </message>
    <message>
        <source>&amp;Failures only</source>
        <translation>Nur &amp;Fehler</translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <source>Clear the log</source>
        <translation>Protokoll leeren</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Copy the selected rows, or all</source>
        <translation>Gewählte Zeilen kopieren, sonst alle</translation>
    </message>
    <message>
        <source>&amp;Save...</source>
        <translation>&amp;Speichern...</translation>
    </message>
    <message>
        <source>Save the log as text or CSV</source>
        <translation>Protokoll als Text oder CSV speichern</translation>
    </message>
    <message>
        <source>Cl&amp;ose</source>
        <translation>Schl&amp;ießen</translation>
    </message>
    <message>
        <source>Save Communication Log</source>
        <translation>Kommunikationsprotokoll speichern</translation>
    </message>
    <message>
        <source>Text Files (*.txt);;CSV Files (*.csv)</source>
        <translation>Textdateien (*.txt);;CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Date: %1</source>
        <translation>Datum: %1</translation>
    </message>
</context>
<context>
    <name>ConnectionSummary</name>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>even</source>
        <translation>gerade</translation>
    </message>
    <message>
        <source>odd</source>
        <translation>ungerade</translation>
    </message>
    <message>
        <source>Com: </source>
        <translation>Com: </translation>
    </message>
    <message>
        <source>  Baud: </source>
        <translation>  Baud: </translation>
    </message>
    <message>
        <source>bps</source>
        <translation>bit/s</translation>
    </message>
    <message>
        <source>  Parity: </source>
        <translation>  Parität: </translation>
    </message>
    <message>
        <source>  Stop bit: </source>
        <translation>  Stoppbit: </translation>
    </message>
    <message>
        <source>  Port: </source>
        <translation>  Port: </translation>
    </message>
    <message>
        <source>Open</source>
        <translation>offen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>geschlossen</translation>
    </message>
    <message>
        <source>   Address: </source>
        <translation>   Adresse: </translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Verwerfen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Read Settings From Annunciator</source>
        <translation>Einstellungen vom Tableau &amp;lesen</translation>
    </message>
    <message>
        <source>&amp;Write Settings To Annunciator</source>
        <translation>Einstellungen zum Tableau &amp;schreiben</translation>
    </message>
    <message>
        <source>&amp;Load Settings From File...</source>
        <translation>Einstellungen aus Datei l&amp;aden...</translation>
    </message>
    <message>
        <source>&amp;Save Settings To File...</source>
        <translation>Einstellungen in Datei s&amp;peichern...</translation>
    </message>
    <message>
        <source>&amp;Print Settings...</source>
        <translation>Einstellungen &amp;drucken...</translation>
    </message>
    <message>
        <source>&amp;Export PDF...</source>
        <translation>PDF &amp;exportieren...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Extras</translation>
    </message>
    <message>
        <source>Communication &amp;Settings...</source>
        <translation>&amp;Kommunikationseinstellungen...</translation>
    </message>
    <message>
        <source>Sho&amp;w Communication Settings</source>
        <translation>Kommunikationseinstellungen &amp;anzeigen</translation>
    </message>
    <message>
        <source>Port &amp;Open</source>
        <translation>Schnittstelle &amp;offen</translation>
    </message>
    <message>
        <source>&amp;About Pelmora...</source>
        <translation>Ü&amp;ber Pelmora...</translation>
    </message>
    <message>
        <source>Port Map...</source>
        <translation>Schnittstellenzuordnung...</translation>
    </message>
    <message>
        <source>Communication &amp;Log</source>
        <translation>Kommunikations&amp;protokoll</translation>
    </message>
    <message>
        <source>&amp;Write Settings</source>
        <translation>Einst. &amp;schreiben</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>The settings file %1 is no longer there; it was taken off the list of recent files.</source>
        <translation>Die Einstellungsdatei %1 ist nicht mehr vorhanden; sie wurde aus der Liste der zuletzt verwendeten Dateien entfernt.</translation>
    </message>
    <message>
        <source>About Pelmora</source>
        <translation>Über Pelmora</translation>
    </message>
    <message>
        <source>Pelmora Version 1.1</source>
        <translation>Pelmora Version 1.1</translation>
    </message>
    <message>
        <source>Made by the Pelmora developers, 2024-2026</source>
        <translation>Erstellt von den Pelmora-Entwicklern, 2024-2026</translation>
    </message>
    <message>
        <source>Programmed by the Pelmora developers</source>
        <translation>Programmiert von den Pelmora-Entwicklern</translation>
    </message>
    <message>
        <source>Thank you for using Pelmora!</source>
        <translation>Danke, dass Sie Pelmora verwenden!</translation>
    </message>
    <message>
        <source>Pelmora was terminated unexpectedly, try to read from Annunciator?</source>
        <translation>Pelmora wurde unerwartet beendet. Einstellungen vom Tableau lesen?</translation>
    </message>
    <message>
        <source>Communication Port already opened by another program</source>
        <translation>Die Schnittstelle ist bereits von einem anderen Programm geöffnet</translation>
    </message>
    <message>
        <source>Print preview of the commissioning record</source>
        <translation>Druckvorschau des Inbetriebnahmeprotokolls</translation>
    </message>
    <message>
        <source>Print Settings</source>
        <translation>Einstellungen drucken</translation>
    </message>
    <message>
        <source>Export PDF</source>
        <translation>PDF exportieren</translation>
    </message>
    <message>
        <source>PDF Documents (*.pdf);;All Files (*.*)</source>
        <translation>PDF-Dokumente (*.pdf);;Alle Dateien (*.*)</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>Einstellungen speichern</translation>
    </message>
    <message>
        <source>Load Settings</source>
        <translation>Einstellungen laden</translation>
    </message>
    <message>
        <source>Save Settings To File</source>
        <translation>Einstellungen in Datei speichern</translation>
    </message>
    <message>
        <source>Load Settings From File</source>
        <translation>Einstellungen aus Datei laden</translation>
    </message>
    <message>
        <source>Annunciator Settings (*.dat);;All Files (*.*)</source>
        <translation>Tableau-Einstellungen (*.dat);;Alle Dateien (*.*)</translation>
    </message>
    <message>
        <source>The settings have changes that were not written to the panel or saved. Save them first?</source>
        <translation>Die Einstellungen enthalten Änderungen, die weder zum Tableau geschrieben noch gespeichert wurden. Zuerst speichern?</translation>
    </message>
</context>
<context>
    <name>PortMap</name>
    <message>
        <source>Port Map</source>
        <translation>Schnittstellenzuordnung</translation>
    </message>
    <message>
        <source> (default)</source>
        <translation> (Standard)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The device each port number stands for. Leave a port empty for its default device. RS-485: for adapters that need RTS to switch to sending.</source>
        <translation>Das Gerät, für das jede Schnittstellennummer steht. Leer lassen für das Standardgerät. RS-485: für Adapter, die zum Senden RTS brauchen.</translation>
    </message>
    <message>
        <source>COM%1 RS-485 direction</source>
        <translation>COM%1 RS-485-Richtung</translation>
    </message>
    <message>
        <source>RS-485: adapter switches</source>
        <translation>RS-485: Adapter schaltet selbst</translation>
    </message>
    <message>
        <source>RS-485: RTS high to send</source>
        <translation>RS-485: RTS high beim Senden</translation>
    </message>
    <message>
        <source>RS-485: RTS low to send</source>
        <translation>RS-485: RTS low beim Senden</translation>
    </message>
    <message>
        <source>The port map could not be stored: the preferences cannot be written.</source>
        <translation>Die Portzuordnung konnte nicht gespeichert werden: Die Einstellungen lassen sich nicht schreiben.</translation>
    </message>
</context>
<context>
    <name>Record</name>
    <message>
        <source>Commissioned by</source>
        <translation>In Betrieb genommen von</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>Unterschrift</translation>
    </message>
    <message>
        <source>Panel Description</source>
        <translation>Tableaubeschreibung</translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation>Firmware-Version</translation>
    </message>
    <message>
        <source>Slave Address</source>
        <translation>Slave-Adresse</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Schnittstelle</translation>
    </message>
    <message>
        <source>Line Settings</source>
        <translation>Leitungsparameter</translation>
    </message>
    <message>
        <source>Settings File</source>
        <translation>Einstellungsdatei</translation>
    </message>
    <message>
        <source>Date and Time</source>
        <translation>Datum und Uhrzeit</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <source>Commissioning Record</source>
        <translation>Inbetriebnahmeprotokoll</translation>
    </message>
    <message>
        <source>not read from a panel</source>
        <translation>nicht vom Tableau gelesen</translation>
    </message>
    <message>
        <source>Alarm Point</source>
        <translation>Nr.</translation>
    </message>
    <message>
        <source>Input Contact Type</source>
        <translation>Kontakt</translation>
    </message>
    <message>
        <source>Alarm Sequence</source>
        <translation>Sequenz</translation>
    </message>
    <message>
        <source>Internal Buzzer Type</source>
        <translation>Summerart</translation>
    </message>
    <message>
        <source>Auxiliary output 1</source>
        <translation>Ausgang 1</translation>
    </message>
    <message>
        <source>Auxiliary output 2</source>
        <translation>Ausgang 2</translation>
    </message>
    <message>
        <source>Auxiliary output 3</source>
        <translation>Ausgang 3</translation>
    </message>
    <message>
        <source>Input Delay</source>
        <translation>Verzögerung</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>Alarm Windows</source>
        <translation>Meldefenster</translation>
    </message>
    <message>
        <source>Other Flag Bits</source>
        <translation>Weitere Flag-Bits</translation>
    </message>
    <message>
        <source>Alarm Silence Delay</source>
        <translation>Verzögerung Hupe aus</translation>
    </message>
    <message>
        <source>Acknowledge Delay</source>
        <translation>Quittierverzögerung</translation>
    </message>
    <message>
        <source>Ringback Silence Delay</source>
        <translation>Verzögerung Rückmeldeton aus</translation>
    </message>
    <message>
        <source>Auxiliary Output %1</source>
        <translation>Hilfsausgang %1</translation>
    </message>
    <message>
        <source>Auxiliary output %1</source>
        <translation>Hilfsausgang %1</translation>
    </message>
    <message>
        <source>not in the list (%1)</source>
        <translation>nicht in der Liste (%1)</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source> (code %1)</source>
        <translation> (Code %1)</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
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
        <source>Point</source>
        <translation>Stelle</translation>
    </message>
    <message>
        <source>Contact Type</source>
        <translation>Kontakt</translation>
    </message>
    <message>
        <source>Buzzer Type</source>
        <translation>Summerart</translation>
    </message>
    <message>
        <source>Aux %1</source>
        <translation>HA %1</translation>
    </message>
    <message>
        <source>Panel</source>
        <translation>Tableau</translation>
    </message>
    <message>
        <source>Engineer</source>
        <translation>Techniker</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Contact follower - NO</source>
        <translation>Kontaktfolger - Schließer</translation>
    </message>
    <message>
        <source>Contact follower - NC</source>
        <translation>Kontaktfolger - Öffner</translation>
    </message>
    <message>
        <source>Visual device follower - Ackn off</source>
        <translation>Opt. Melder folgt, Quitt. aus</translation>
    </message>
    <message>
        <source>Audible device follower</source>
        <translation>Akustischer Melder folgt</translation>
    </message>
    <message>
        <source>Visual device follower</source>
        <translation>Optischer Melder folgt</translation>
    </message>
    <message>
        <source>Manual Reset</source>
        <translation>Handrückstellung</translation>
    </message>
    <message>
        <source>Auto Reset</source>
        <translation>Autom. Rückstellung</translation>
    </message>
    <message>
        <source>Ringback</source>
        <translation>Rückmeldung</translation>
    </message>
    <message>
        <source>Ringback auto ackn</source>
        <translation>Rückmeldung, autom. Quitt.</translation>
    </message>
    <message>
        <source>F1M</source>
        <translation>F1M</translation>
    </message>
    <message>
        <source>F1A</source>
        <translation>F1A</translation>
    </message>
    <message>
        <source>F2M</source>
        <translation>F2M</translation>
    </message>
    <message>
        <source>F2A</source>
        <translation>F2A</translation>
    </message>
    <message>
        <source>F3M</source>
        <translation>F3M</translation>
    </message>
    <message>
        <source>F3A</source>
        <translation>F3A</translation>
    </message>
    <message>
        <source>Follower</source>
        <translation>Folgebetrieb</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Constant On</source>
        <translation>Dauerton</translation>
    </message>
    <message>
        <source>Intermittent 1 (0.9Hz)</source>
        <translation>Intervallton 1 (0,9 Hz)</translation>
    </message>
    <message>
        <source>Intermittent 2 (2.2Hz)</source>
        <translation>Intervallton 2 (2,2 Hz)</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Allgemeine Einstellungen</translation>
    </message>
    <message>
        <source>Individual Settings</source>
        <translation>Einzeleinstellungen</translation>
    </message>
    <message>
        <source>Internal Buzzer</source>
        <translation>Interner Summer</translation>
    </message>
    <message>
        <source>Auto Alarm Silence</source>
        <translation>Autom. Hupe aus</translation>
    </message>
    <message>
        <source>Auto Acknowledge</source>
        <translation>Autom. Quittierung</translation>
    </message>
    <message>
        <source>Auto Ringback Silence</source>
        <translation>Autom. Rückmeldeton aus</translation>
    </message>
    <message>
        <source>Sleep Input</source>
        <translation>Eingang Ruhebetrieb</translation>
    </message>
    <message>
        <source>Output During Sleep</source>
        <translation>Ausgang in Ruhe</translation>
    </message>
    <message>
        <source>Globally Set All Points</source>
        <translation>Für alle Meldestellen</translation>
    </message>
    <message>
        <source>Alarm Point</source>
        <translation>Meldestelle</translation>
    </message>
    <message>
        <source>Input Contact Type</source>
        <translation>Eingangskontakt</translation>
    </message>
    <message>
        <source>Alarm Sequence</source>
        <translation>Meldesequenz</translation>
    </message>
    <message>
        <source>Internal Buzzer Type</source>
        <translation>Summerart</translation>
    </message>
    <message>
        <source>Output Select</source>
        <translation>Ausgangswahl</translation>
    </message>
    <message>
        <source>Input Delay</source>
        <translation>Eingangsverzögerung</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Normally Open</source>
        <translation>Schließer (NO)</translation>
    </message>
    <message>
        <source>Normally Close</source>
        <translation>Öffner (NC)</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Delay (1-255)</source>
        <translation>Verz. (1-255)</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Auxiliary Output 1</source>
        <translation>Hilfsausgang 1</translation>
    </message>
    <message>
        <source>Auxiliary Output 2</source>
        <translation>Hilfsausgang 2</translation>
    </message>
    <message>
        <source>Auxiliary Output 3</source>
        <translation>Hilfsausgang 3</translation>
    </message>
    <message>
        <source>Input Delay (3-600)</source>
        <translation>Eing.-Verz. (3-600)</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>Auxiliary output %1</source>
        <translation>Hilfsausgang %1</translation>
    </message>
</context>
<context>
    <name>Status</name>
    <message>
        <source>Reading Settings, Please Wait......</source>
        <translation>Einstellungen werden gelesen, bitte warten......</translation>
    </message>
    <message>
        <source>Reading OK</source>
        <translation>Lesen OK</translation>
    </message>
    <message>
        <source>Reading Error</source>
        <translation>Lesefehler</translation>
    </message>
    <message>
        <source>Writing Settings, Please Wait......</source>
        <translation>Einstellungen werden geschrieben, bitte warten......</translation>
    </message>
    <message>
        <source>Writing to Annunciator OK</source>
        <translation>Schreiben zum Tableau OK</translation>
    </message>
    <message>
        <source>Writing to Annunciator Error</source>
        <translation>Fehler beim Schreiben zum Tableau</translation>
    </message>
    <message>
        <source>Load Settings OK</source>
        <translation>Einstellungen geladen</translation>
    </message>
    <message>
        <source>Load Settings Error</source>
        <translation>Fehler beim Laden der Einstellungen</translation>
    </message>
    <message>
        <source>Save Settings Error</source>
        <translation>Fehler beim Speichern der Einstellungen</translation>
    </message>
    <message>
        <source>Reading Settings OK   </source>
        <translation>Einstellungen gelesen   </translation>
    </message>
    <message>
        <source>Communication Error. Using Default Value. Please Check Communication Settings.   </source>
        <translation>Kommunikationsfehler. Standardwerte werden verwendet. Bitte Kommunikationseinstellungen prüfen.   </translation>
    </message>
    <message>
        <source>Not reading from Annunciator</source>
        <translation>Kein Lesen vom Tableau</translation>
    </message>
</context>
<context>
    <name>pelmora::ui::RecordCommands</name>
    <message>
        <source>Commissioning record saved as %1</source>
        <translation>Inbetriebnahmeprotokoll gespeichert als %1</translation>
    </message>
</context>
</TS>
