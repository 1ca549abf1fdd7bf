<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>Accessibility</name>
    <message>
        <source>%1: %2</source>
        <comment>an option button: its group, its caption</comment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>&amp;Delay (1-255)</source>
        <translation>&amp;Ret. (1-255)</translation>
    </message>
    <message>
        <source>D&amp;elay (1-255)</source>
        <translation>R&amp;et. (1-255)</translation>
    </message>
    <message>
        <source>De&amp;lay (1-255)</source>
        <translation>Re&amp;t. (1-255)</translation>
    </message>
    <message>
        <source>Auxiliary Output &amp;1</source>
        <translation>Salida auxiliar &amp;1</translation>
    </message>
    <message>
        <source>Auxiliary Output &amp;2</source>
        <translation>Salida auxiliar &amp;2</translation>
    </message>
    <message>
        <source>Auxiliary Output &amp;3</source>
        <translation>Salida auxiliar &amp;3</translation>
    </message>
    <message>
        <source>&amp;Input Delay (3-600)</source>
        <translation>Ret. e&amp;ntr. (3-600)</translation>
    </message>
    <message>
        <source>Alarm &amp;Sequence</source>
        <translation>&amp;Secuencia</translation>
    </message>
    <message>
        <source>Internal &amp;Buzzer Type</source>
        <translation>&amp;Zumbador</translation>
    </message>
    <message>
        <source>Port &amp;Map...</source>
        <translation>&amp;Mapa de puertos...</translation>
    </message>
    <message>
        <source>%1 delay, seconds</source>
        <comment>a delay box: its setting</comment>
        <translation>%1, retardo en segundos</translation>
    </message>
    <message>
        <source>Input delay, milliseconds</source>
        <translation>Retardo de entrada en milisegundos</translation>
    </message>
    <message>
        <source>The alarm point being edited</source>
        <translation>El punto de alarma en edición</translation>
    </message>
    <message>
        <source>Previous alarm point</source>
        <translation>Punto de alarma anterior</translation>
    </message>
    <message>
        <source>Next alarm point</source>
        <translation>Punto de alarma siguiente</translation>
    </message>
    <message>
        <source>Alarm point %1</source>
        <translation>Punto de alarma %1</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logotipo</translation>
    </message>
    <message>
        <source>The annunciator&apos;s front panel: one button per alarm point, in rows of four with the highest numbers on top, points 1 to 4 at the bottom left beside the logo</source>
        <translation>El frente del anunciador: un botón por punto de alarma, en filas de cuatro con los números más altos arriba, los puntos 1 a 4 abajo a la izquierda junto al logotipo</translation>
    </message>
</context>
<context>
    <name>CommSettings</name>
    <message>
        <source>Communication Settings</source>
        <translation>Ajustes de comunicación</translation>
    </message>
    <message>
        <source>&amp;Baud Rate</source>
        <translation>Velocidad en &amp;baudios</translation>
    </message>
    <message>
        <source>&amp;Stop Bits</source>
        <translation>Bi&amp;ts de parada</translation>
    </message>
    <message>
        <source>&amp;Parity</source>
        <translation>&amp;Paridad</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Ninguna</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>Impar</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>Par</translation>
    </message>
    <message>
        <source>&amp;COM Port</source>
        <translation>Puerto &amp;COM</translation>
    </message>
    <message>
        <source>&amp;Address</source>
        <translation>&amp;Dirección</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>CommunicationLog</name>
    <message>
        <source>Port: COM%1   Device: %2   Line: %3   Slave address: %4   Port %5</source>
        <translation>Puerto: COM%1   Dispositivo: %2   Línea: %3   Dirección de esclavo: %4   Puerto %5</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(ninguno)</translation>
    </message>
    <message>
        <source>open</source>
        <translation>abierto</translation>
    </message>
    <message>
        <source>closed</source>
        <translation>cerrado</translation>
    </message>
    <message>
        <source>accepted</source>
        <translation>aceptada</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>sin respuesta</translation>
    </message>
    <message>
        <source>wrong CRC</source>
        <translation>CRC errónea</translation>
    </message>
    <message>
        <source>late answer</source>
        <translation>respuesta tardía</translation>
    </message>
    <message>
        <source>%1 0x%2 (%3 registers)</source>
        <translation>%1 0x%2 (%3 registros)</translation>
    </message>
    <message>
        <source>read</source>
        <translation>leer</translation>
    </message>
    <message>
        <source>write</source>
        <translation>escribir</translation>
    </message>
    <message>
        <source>function %1</source>
        <translation>función %1</translation>
    </message>
    <message>
        <source>sent</source>
        <translation>enviado</translation>
    </message>
    <message>
        <source>received</source>
        <translation>recibido</translation>
    </message>
    <message>
        <source>Time (ms)</source>
        <translation>Tiempo (ms)</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Dirección</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Request</source>
        <translation>Petición</translation>
    </message>
    <message>
        <source>Try</source>
        <translation>Intento</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>Resultado</translation>
    </message>
    <message>
        <source>failed try</source>
        <translation>intento fallido</translation>
    </message>
    <message>
        <source>Communication Log</source>
        <translation>Registro de comunicación</translation>
    </message>
    <message>
        <source>Frames on the link</source>
        <translation>Tramas en la línea</translation>
    </message>
    <message>
        <source>One row per frame sent or received, with its request, try and verdict</source>
        <translation>Una fila por trama enviada o recibida, con su petición, intento y resultado</translation>
    </message>
    <message>
        <source>&amp;Failures only</source>
        <translation>Solo &amp;fallos</translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation>&amp;Borrar</translation>
    </message>
    <message>
        <source>Clear the log</source>
        <translation>Borrar el registro</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copiar</translation>
    </message>
    <message>
        <source>Copy the selected rows, or all</source>
        <translation>Copiar las filas seleccionadas, o todas</translation>
    </message>
    <message>
        <source>&amp;Save...</source>
        <translation>&amp;Guardar...</translation>
    </message>
    <message>
        <source>Save the log as text or CSV</source>
        <translation>Guardar el registro como texto o CSV</translation>
    </message>
    <message>
        <source>Cl&amp;ose</source>
        <translation>C&amp;errar</translation>
    </message>
    <message>
        <source>Save Communication Log</source>
        <translation>Guardar registro de comunicación</translation>
    </message>
    <message>
        <source>Text Files (*.txt);;CSV Files (*.csv)</source>
        <translation>Archivos de texto (*.txt);;Archivos CSV (*.csv)</translation>
    </message>
    <message>
        <source>Date: %1</source>
        <translation>Fecha: %1</translation>
    </message>
</context>
<context>
    <name>ConnectionSummary</name>
    <message>
        <source>none</source>
        <translation>ninguna</translation>
    </message>
    <message>
        <source>even</source>
        <translation>par</translation>
    </message>
    <message>
        <source>odd</source>
        <translation>impar</translation>
    </message>
    <message>
        <source>Com: </source>
        <translation>Com: </translation>
    </message>
    <message>
        <source>  Baud: </source>
        <translation>  Baudios: </translation>
    </message>
    <message>
        <source>bps</source>
        <translation>bps</translation>
    </message>
    <message>
        <source>  Parity: </source>
        <translation>  Paridad: </translation>
    </message>
    <message>
        <source>  Stop bit: </source>
        <translation>  Bit de parada: </translation>
    </message>
    <message>
        <source>  Port: </source>
        <translation>  Puerto: </translation>
    </message>
    <message>
        <source>Open</source>
        <translation>abierto</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>cerrado</translation>
    </message>
    <message>
        <source>   Address: </source>
        <translation>   Dirección: </translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Guardar</translation>
    </message>
    <message>
        <source>&amp;Discard</source>
        <translation>&amp;Descartar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>&amp;Read Settings From Annunciator</source>
        <translation>&amp;Leer ajustes del anunciador</translation>
    </message>
    <message>
        <source>&amp;Write Settings To Annunciator</source>
        <translation>&amp;Escribir ajustes en el anunciador</translation>
    </message>
    <message>
        <source>&amp;Load Settings From File...</source>
        <translation>&amp;Cargar ajustes desde archivo...</translation>
    </message>
    <message>
        <source>&amp;Save Settings To File...</source>
        <translation>&amp;Guardar ajustes en archivo...</translation>
    </message>
    <message>
        <source>&amp;Print Settings...</source>
        <translation>&amp;Imprimir ajustes...</translation>
    </message>
    <message>
        <source>&amp;Export PDF...</source>
        <translation>E&amp;xportar PDF...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Herramientas</translation>
    </message>
    <message>
        <source>Communication &amp;Settings...</source>
        <translation>Ajustes de &amp;comunicación...</translation>
    </message>
    <message>
        <source>Sho&amp;w Communication Settings</source>
        <translation>&amp;Mostrar ajustes de comunicación</translation>
    </message>
    <message>
        <source>Port &amp;Open</source>
        <translation>&amp;Puerto abierto</translation>
    </message>
    <message>
        <source>&amp;About Pelmora...</source>
        <translation>&amp;Acerca de Pelmora...</translation>
    </message>
    <message>
        <source>Port Map...</source>
        <translation>Mapa de puertos...</translation>
    </message>
    <message>
        <source>Communication &amp;Log</source>
        <translation>Re&amp;gistro de comunicación</translation>
    </message>
    <message>
        <source>&amp;Write Settings</source>
        <translation>&amp;Escribir ajustes</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>The settings file %1 is no longer there; it was taken off the list of recent files.</source>
        <translation>El archivo de ajustes %1 ya no existe; se ha quitado de la lista de archivos recientes.</translation>
    </message>
    <message>
        <source>About Pelmora</source>
        <translation>Acerca de Pelmora</translation>
    </message>
    <message>
        <source>Pelmora Version 1.1</source>
        <translation>Pelmora versión 1.1</translation>
    </message>
    <message>
        <source>Made by the Pelmora developers, 2024-2026</source>
        <translation>Creado por los desarrolladores de Pelmora, 2024-2026</translation>
    </message>
    <message>
        <source>Programmed by the Pelmora developers</source>
        <translation>Programado por los desarrolladores de Pelmora</translation>
    </message>
    <message>
        <source>Thank you for using Pelmora!</source>
        <translation>¡Gracias por usar Pelmora!</translation>
    </message>
    <message>
        <source>Pelmora was terminated unexpectedly, try to read from Annunciator?</source>
        <translation>Pelmora se cerró inesperadamente. ¿Leer los ajustes del anunciador?</translation>
    </message>
    <message>
        <source>Communication Port already opened by another program</source>
        <translation>El puerto de comunicación ya está abierto por otro programa</translation>
    </message>
    <message>
        <source>Print preview of the commissioning record</source>
        <translation>Vista previa del acta de puesta en servicio</translation>
    </message>
    <message>
        <source>Print Settings</source>
        <translation>Imprimir ajustes</translation>
    </message>
    <message>
        <source>Export PDF</source>
        <translation>Exportar PDF</translation>
    </message>
    <message>
        <source>PDF Documents (*.pdf);;All Files (*.*)</source>
        <translation>Documentos PDF (*.pdf);;Todos los archivos (*.*)</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>Guardar ajustes</translation>
    </message>
    <message>
        <source>Load Settings</source>
        <translation>Cargar ajustes</translation>
    </message>
    <message>
        <source>Save Settings To File</source>
        <translation>Guardar ajustes en archivo</translation>
    </message>
    <message>
        <source>Load Settings From File</source>
        <translation>Cargar ajustes desde archivo</translation>
    </message>
    <message>
        <source>Annunciator Settings (*.dat);;All Files (*.*)</source>
        <translation>Ajustes del anunciador (*.dat);;Todos los archivos (*.*)</translation>
    </message>
    <message>
        <source>The settings have changes that were not written to the panel or saved. Save them first?</source>
        <translation>Los ajustes tienen cambios que no se han escrito en el panel ni guardado. ¿Guardarlos primero?</translation>
    </message>
</context>
<context>
    <name>PortMap</name>
    <message>
        <source>Port Map</source>
        <translation>Mapa de puertos</translation>
    </message>
    <message>
        <source> (default)</source>
        <translation> (predeterminado)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>The device each port number stands for. Leave a port empty for its default device. RS-485: for adapters that need RTS to switch to sending.</source>
        <translation>El dispositivo que representa cada número de puerto. Deje un puerto vacío para su dispositivo predeterminado. RS-485: para adaptadores que necesitan RTS para pasar a transmitir.</translation>
    </message>
    <message>
        <source>COM%1 RS-485 direction</source>
        <translation>COM%1 dirección RS-485</translation>
    </message>
    <message>
        <source>RS-485: adapter switches</source>
        <translation>RS-485: el adaptador conmuta</translation>
    </message>
    <message>
        <source>RS-485: RTS high to send</source>
        <translation>RS-485: RTS alto al transmitir</translation>
    </message>
    <message>
        <source>RS-485: RTS low to send</source>
        <translation>RS-485: RTS bajo al transmitir</translation>
    </message>
    <message>
        <source>The port map could not be stored: the preferences cannot be written.</source>
        <translation>No se pudo guardar la asignación de puertos: no se pueden escribir las preferencias.</translation>
    </message>
</context>
<context>
    <name>Record</name>
    <message>
        <source>Commissioned by</source>
        <translation>Puesto en servicio por</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>Firma</translation>
    </message>
    <message>
        <source>Panel Description</source>
        <translation>Descripción del panel</translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation>Versión de firmware</translation>
    </message>
    <message>
        <source>Slave Address</source>
        <translation>Dirección de esclavo</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Puerto</translation>
    </message>
    <message>
        <source>Line Settings</source>
        <translation>Parámetros de línea</translation>
    </message>
    <message>
        <source>Settings File</source>
        <translation>Archivo de ajustes</translation>
    </message>
    <message>
        <source>Date and Time</source>
        <translation>Fecha y hora</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Página %1 de %2</translation>
    </message>
    <message>
        <source>Commissioning Record</source>
        <translation>Acta de puesta en servicio</translation>
    </message>
    <message>
        <source>not read from a panel</source>
        <translation>no leído de un panel</translation>
    </message>
    <message>
        <source>Alarm Point</source>
        <translation>N.º</translation>
    </message>
    <message>
        <source>Input Contact Type</source>
        <translation>Contacto</translation>
    </message>
    <message>
        <source>Alarm Sequence</source>
        <translation>Secuencia</translation>
    </message>
    <message>
        <source>Internal Buzzer Type</source>
        <translation>Zumbador</translation>
    </message>
    <message>
        <source>Auxiliary output 1</source>
        <translation>Salida 1</translation>
    </message>
    <message>
        <source>Auxiliary output 2</source>
        <translation>Salida 2</translation>
    </message>
    <message>
        <source>Auxiliary output 3</source>
        <translation>Salida 3</translation>
    </message>
    <message>
        <source>Input Delay</source>
        <translation>Retardo</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>Alarm Windows</source>
        <translation>Ventanas de alarma</translation>
    </message>
    <message>
        <source>Other Flag Bits</source>
        <translation>Otros bits de indicador</translation>
    </message>
    <message>
        <source>Alarm Silence Delay</source>
        <translation>Retardo de silencio de alarma</translation>
    </message>
    <message>
        <source>Acknowledge Delay</source>
        <translation>Retardo de reconocimiento</translation>
    </message>
    <message>
        <source>Ringback Silence Delay</source>
        <translation>Retardo de silencio de retorno</translation>
    </message>
    <message>
        <source>Auxiliary Output %1</source>
        <translation>Salida auxiliar %1</translation>
    </message>
    <message>
        <source>Auxiliary output %1</source>
        <translation>Salida auxiliar %1</translation>
    </message>
    <message>
        <source>not in the list (%1)</source>
        <translation>no está en la lista (%1)</translation>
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
        <translation> (código %1)</translation>
    </message>
    <message>
        <source>none</source>
        <translation>ninguno</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>Punto</translation>
    </message>
    <message>
        <source>Contact Type</source>
        <translation>Contacto</translation>
    </message>
    <message>
        <source>Buzzer Type</source>
        <translation>Zumbador</translation>
    </message>
    <message>
        <source>Aux %1</source>
        <translation>Aux %1</translation>
    </message>
    <message>
        <source>Panel</source>
        <translation>Panel</translation>
    </message>
    <message>
        <source>Engineer</source>
        <translation>Técnico</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Fecha</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Contact follower - NO</source>
        <translation>Sigue contacto - NA</translation>
    </message>
    <message>
        <source>Contact follower - NC</source>
        <translation>Sigue contacto - NC</translation>
    </message>
    <message>
        <source>Visual device follower - Ackn off</source>
        <translation>Sigue señal visual, apaga al rec.</translation>
    </message>
    <message>
        <source>Audible device follower</source>
        <translation>Sigue señal acústica</translation>
    </message>
    <message>
        <source>Visual device follower</source>
        <translation>Sigue señal visual</translation>
    </message>
    <message>
        <source>Manual Reset</source>
        <translation>Rearme manual</translation>
    </message>
    <message>
        <source>Auto Reset</source>
        <translation>Rearme automático</translation>
    </message>
    <message>
        <source>Ringback</source>
        <translation>Retorno</translation>
    </message>
    <message>
        <source>Ringback auto ackn</source>
        <translation>Retorno, rec. autom.</translation>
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
        <translation>Seguidor</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Constant On</source>
        <translation>Continuo</translation>
    </message>
    <message>
        <source>Intermittent 1 (0.9Hz)</source>
        <translation>Intermitente 1 (0,9 Hz)</translation>
    </message>
    <message>
        <source>Intermittent 2 (2.2Hz)</source>
        <translation>Intermitente 2 (2,2 Hz)</translation>
    </message>
    <message>
        <source>General Settings</source>
        <translation>Ajustes generales</translation>
    </message>
    <message>
        <source>Individual Settings</source>
        <translation>Ajustes individuales</translation>
    </message>
    <message>
        <source>Internal Buzzer</source>
        <translation>Zumbador interno</translation>
    </message>
    <message>
        <source>Auto Alarm Silence</source>
        <translation>Silencio autom. de alarma</translation>
    </message>
    <message>
        <source>Auto Acknowledge</source>
        <translation>Reconocimiento autom.</translation>
    </message>
    <message>
        <source>Auto Ringback Silence</source>
        <translation>Silencio autom. de retorno</translation>
    </message>
    <message>
        <source>Sleep Input</source>
        <translation>Entrada de reposo</translation>
    </message>
    <message>
        <source>Output During Sleep</source>
        <translation>Salida en reposo</translation>
    </message>
    <message>
        <source>Globally Set All Points</source>
        <translation>Todos los puntos</translation>
    </message>
    <message>
        <source>Alarm Point</source>
        <translation>Punto</translation>
    </message>
    <message>
        <source>Input Contact Type</source>
        <translation>Tipo de contacto de entrada</translation>
    </message>
    <message>
        <source>Alarm Sequence</source>
        <translation>Secuencia de alarma</translation>
    </message>
    <message>
        <source>Internal Buzzer Type</source>
        <translation>Tipo de zumbador</translation>
    </message>
    <message>
        <source>Output Select</source>
        <translation>Selección de salidas</translation>
    </message>
    <message>
        <source>Input Delay</source>
        <translation>Retardo de entrada</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>Normally Open</source>
        <translation>Abierto (NA)</translation>
    </message>
    <message>
        <source>Normally Close</source>
        <translation>Cerrado (NC)</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Activa</translation>
    </message>
    <message>
        <source>Delay (1-255)</source>
        <translation>Ret. (1-255)</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Auxiliary Output 1</source>
        <translation>Salida auxiliar 1</translation>
    </message>
    <message>
        <source>Auxiliary Output 2</source>
        <translation>Salida auxiliar 2</translation>
    </message>
    <message>
        <source>Auxiliary Output 3</source>
        <translation>Salida auxiliar 3</translation>
    </message>
    <message>
        <source>Input Delay (3-600)</source>
        <translation>Ret. entr. (3-600)</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>Auxiliary output %1</source>
        <translation>Salida auxiliar %1</translation>
    </message>
</context>
<context>
    <name>Status</name>
    <message>
        <source>Reading Settings, Please Wait......</source>
        <translation>Leyendo ajustes, espere......</translation>
    </message>
    <message>
        <source>Reading OK</source>
        <translation>Lectura correcta</translation>
    </message>
    <message>
        <source>Reading Error</source>
        <translation>Error de lectura</translation>
    </message>
    <message>
        <source>Writing Settings, Please Wait......</source>
        <translation>Escribiendo ajustes, espere......</translation>
    </message>
    <message>
        <source>Writing to Annunciator OK</source>
        <translation>Escritura en el anunciador correcta</translation>
    </message>
    <message>
        <source>Writing to Annunciator Error</source>
        <translation>Error de escritura en el anunciador</translation>
    </message>
    <message>
        <source>Load Settings OK</source>
        <translation>Ajustes cargados</translation>
    </message>
    <message>
        <source>Load Settings Error</source>
        <translation>Error al cargar los ajustes</translation>
    </message>
    <message>
        <source>Save Settings Error</source>
        <translation>Error al guardar los ajustes</translation>
    </message>
    <message>
        <source>Reading Settings OK   </source>
        <translation>Ajustes leídos   </translation>
    </message>
    <message>
        <source>Communication Error. Using Default Value. Please Check Communication Settings.   </source>
        <translation>Error de comunicación. Se usan los valores predeterminados. Compruebe los ajustes de comunicación.   </translation>
    </message>
    <message>
        <source>Not reading from Annunciator</source>
        <translation>Sin lectura del anunciador</translation>
    </message>
</context>
<context>
    <name>pelmora::ui::RecordCommands</name>
    <message>
        <source>Commissioning record saved as %1</source>
        <translation>Registro de puesta en marcha guardado como %1</translation>
    </message>
</context>
</TS>
