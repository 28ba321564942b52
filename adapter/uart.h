/* The serial adapter library: lines of text over COM ports 1 to 9.
 *
 * COMn is resolved at every open. On every system UART_COM<n>=simulated (or
 * simulated: with options) makes it the library's simulated adapter, a
 * device in memory that echoes and generates frames
 * (adapter/simulated_adapter.h; options naming none answer
 * UART_ERR_NO_DEVICE). Otherwise on Windows it is \\.\COMn; elsewhere the
 * device UART_COM<n> names when that variable is set and not empty (no
 * fallback), else the n-th serial device present, in the order of
 * FindSerialDevices (adapter/posix/sysfs_devices.h): USB serial adapters
 * before the machine's own UARTs. UartPortDevice and UartDescribePort tell
 * what COMn stands for.
 * UART_DEVICE_ROOT, a test hook, makes that search read its /sys and /dev
 * under another directory.
 *
 * Any operation may be called from any thread, and none but close waits for
 * the device (UartClose). A call on a port that is not open answers
 * UART_ERR_NOT_OPEN; close waits for the port's calls under way, so none
 * reaches a closed device. No C++ exception leaves the library: a failure it
 * did not foresee (no memory, no thread) answers UART_ERR_IO and leaves the
 * port as it was.
 *
 * Lines sent end with CR. Received bytes are cut into lines at CR, LF or BEL;
 * empty lines are dropped (CR LF ends one line) and NUL bytes skipped. Each
 * open port's reader thread takes in every byte as it arrives, so every line
 * received is either delivered or counted (UartDroppedLines). Once the device
 * vanishes (unplugged, pty master closed), data-waiting, read and write answer
 * UART_ERR_DISCONNECTED, after the lines received before it have been read;
 * close still works.
 *
 * Dialects. Callers speak the console's CAN lines (t iii L dd.., T iii L,
 * e iiiiiiii L dd.., E iiiiiiii L). What COMn speaks on the wire is chosen
 * at every open by UART_DIALECT<n>: unset, empty or "console", those same
 * lines; "slcan", optionally with a CAN bit rate ("slcan:250k"; 10k, 20k, 50k,
 * 100k, 125k, 250k, 500k, 800k or 1M, or the same in bit/s; 500k when none is
 * given), the ASCII protocol of Lawicel-style adapters and of Linux's slcan:
 *   - At open the library closes the adapter's channel (C), sets the bit rate
 *     (S0..S8), switches time stamps off (Z0) and opens the channel (O),
 *     waiting up to UART_SLCAN_ANSWER_MS for each answer: CR accepted, BEL
 *     accepted only for C and Z0 (no channel was open; an adapter without
 *     time stamps), any other refusal or silence fails the open with
 *     UART_ERR_ADAPTER. At close it closes the channel (C) before the port.
 *   - Lines written with mode 1 are translated: t stays t, T (11-bit remote)
 *     goes as r, e (29-bit data) as T, E (29-bit remote) as R. Raw text
 *     (mode 0) goes as it is, so any slcan command can be typed.
 *   - Received frames are translated back (t, r, T, R; hex in either case),
 *     a time stamp after the data dropped. The adapter's answers (CR, BEL,
 *     z and Z acknowledgements, the answers to V, N, F and other commands)
 *     are not delivered: each BEL is counted (UartRefusedLines) and the last
 *     answer with text is kept (UartDescribeDialect). A frame line that does
 *     not parse is dropped and counted with UartDroppedLines.
 */
#ifndef ADAPTER_UART_H
#define ADAPTER_UART_H

#include <stdint.h>

/* WINAPI, the callee removing its arguments; x64 has only the one convention. */
#if defined(_WIN32)
#define UART_CALL __stdcall
#else
#define UART_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. 0 is success; every other value is a failure. */
enum {
  UART_OK = 0,
  UART_ERR_PORT_RANGE = 1,   /* port number outside 1..9 */
  UART_ERR_NO_DEVICE = 2,    /* the device does not exist or is no terminal */
  UART_ERR_PERMISSION = 3,   /* no access to the device (group dialout?) */
  UART_ERR_BUSY = 4,         /* open already, here or in another program */
  UART_ERR_UNSUPPORTED = 5,  /* a line setting the library or device cannot apply */
  UART_ERR_IO = 6,           /* any other failure of the device */
  UART_ERR_NOT_OPEN = 7,     /* the port is not open */
  UART_ERR_DISCONNECTED = 8, /* the device vanished while open */
  UART_ERR_NO_LINE = 9,      /* read: no complete line is waiting */
  UART_ERR_QUEUE_FULL = 10,  /* write: the send queue is full (the adapter is not reading) */
  UART_ERR_ARGUMENT = 11,    /* a null text or buffer pointer; write mode 1: no CAN line */
  UART_ERR_ADAPTER = 12,     /* open: the adapter refused a command of its dialect's opening, or did not answer */
  UART_ERR_DIALECT = 13,     /* open: UART_DIALECT<port> names no dialect of this library */
  UART_ERR_CLOSING = 14      /* open: this library's previous close of the device is still finishing in its driver */
};

/* The dialect a port speaks on the wire (UartDialectFacts.dialect). */
enum {
  UART_DIALECT_CONSOLE = 0, /* the console's own lines */
  UART_DIALECT_SLCAN = 1,   /* slcan */
  UART_DIALECT_INVALID = 2  /* UART_DIALECT<port> names none */
};

/* The commands of the slcan opening (UartDialectFacts.failedCommand). */
enum {
  UART_SLCAN_NONE = 0,
  UART_SLCAN_CLOSE_CHANNEL = 1, /* C */
  UART_SLCAN_BIT_RATE = 2,      /* S0 .. S8 */
  UART_SLCAN_TIME_STAMPS = 3,   /* Z0 */
  UART_SLCAN_OPEN_CHANNEL = 4   /* O */
};

/* How the adapter answered the command that failed the open (UartDialectFacts.failedAnswer). */
enum {
  UART_ANSWER_NONE = 0,    /* not within UART_SLCAN_ANSWER_MS */
  UART_ANSWER_REFUSED = 1  /* BEL */
};

/* How long the library waits for the adapter's answer to each command of
 * the slcan opening. */
#define UART_SLCAN_ANSWER_MS 500

/* Which setting an open refused (UartRefusedSetting). */
enum {
  UART_SETTING_UNKNOWN = 0,   /* none, or the device refused without telling which */
  UART_SETTING_BAUD = 1,
  UART_SETTING_DATA_BITS = 2,
  UART_SETTING_PARITY = 3,
  UART_SETTING_STOP_BITS = 4
};

/* How COM<port>'s device was chosen (UartPortFacts.chosenBy). */
enum {
  UART_CHOSEN_NOT_YET = 0,     /* the port was not opened since the library was loaded */
  UART_CHOSEN_BY_SEARCH = 1,   /* the n-th serial device the search found, or none */
  UART_CHOSEN_BY_VARIABLE = 2, /* named by UART_COM<port> */
  UART_CHOSEN_BY_SYSTEM = 3    /* Windows' own COM<port> */
};

/* What UartDescribePort tells of COM<port>. */
enum {
  UART_DESCRIBE_NOW = 0,      /* the device an open now would take */
  UART_DESCRIBE_LAST_OPEN = 1 /* the device the last open tried */
};

/* Who refused a setting at the last open (UartPortFacts.refusedBy). */
enum {
  UART_REFUSED_BY_NOBODY = 0, /* the open answered something else than UART_ERR_UNSUPPORTED */
  UART_REFUSED_BY_LIBRARY = 1, /* no device can take the settings: refused before the device was touched */
  UART_REFUSED_BY_DEVICE = 2  /* the device, or a driver known to program it otherwise, did not take them */
};

/* What UartDescribePort gives besides the two texts. */
typedef struct UartPortFacts {
  uint32_t pathLength; /* characters of the device's path (without NUL), also when the copy was cut */
  uint32_t nameLength; /* characters of the system's name for it (without NUL) */
  uint16_t found;      /* serial devices the search found; on Windows the ports among COM1..COM9 present */
  uint8_t chosenBy;    /* UART_CHOSEN_* */
  uint8_t refusedBy;   /* UART_REFUSED_BY_*; UART_REFUSED_BY_NOBODY for UART_DESCRIBE_NOW */
  uint32_t closingLeftMs; /* how long this library's previous close of the device may still take at most
                             (0: none under way; UART_CLOSING_UNBOUNDED: its driver sets no bound) */
} UartPortFacts;

/* UartPortFacts.closingLeftMs of a close whose driver waits without bound. */
#define UART_CLOSING_UNBOUNDED 0xFFFFFFFFu

/* What UartDescribeDialect tells of COM<port>'s dialect. */
typedef struct UartDialectFacts {
  uint64_t refusedLines;  /* BEL answers since the port's last open (its opening not counted), also after close */
  uint32_t bitRate;       /* slcan: the CAN bit rate in bit/s; otherwise 0 */
  uint32_t settingLength; /* characters of UART_DIALECT<port>'s value (without NUL) */
  uint32_t answerLength;  /* characters of the adapter's last answer with text (without NUL) */
  uint8_t dialect;        /* UART_DIALECT_* */
  uint8_t failedCommand;  /* UART_DESCRIBE_LAST_OPEN after UART_ERR_ADAPTER: a UART_SLCAN_* value; otherwise 0 */
  uint8_t failedAnswer;   /* with failedCommand: a UART_ANSWER_* value */
  uint8_t bitRateDigit;   /* slcan: the digit of the S command that sets bitRate (S6: 500 kbit/s); otherwise 0 */
} UartDialectFacts;

/* Number of complete received lines held per port: room for a burst of
 * several thousand frames written at once, which the reader takes in far
 * faster than a caller polling once a millisecond reads them. */
#define UART_MAX_HELD_LINES 8192
/* Characters of one received line that read delivers. */
#define UART_LINE_CHARS 100
/* Lines, and bytes with their CRs, that may wait to be sent per port. */
#define UART_MAX_QUEUED_LINES 1024
#define UART_MAX_QUEUED_BYTES 65536

/* Opens COM<port> exclusively (UART_ERR_BUSY), under any port number and also
 * against root. While this library's own previous close of the device is
 * still finishing in its driver (see UartClose) it waits up to 100 ms for
 * it, then answers UART_ERR_CLOSING. baud: 9600, 19200, 38400, 57600, 115200, 230400, 460800 or
 * 921600 (nothing rounded). dataBits: 5 to 8. parity: 0 none, 1 odd, 2 even.
 * stopBits: 0 one, 1 one and a half (only with 5 data bits), 2 two (not with
 * 5 data bits). A setting the device does not read back as set, or that its
 * driver is known to program otherwise, answers UART_ERR_UNSUPPORTED
 * (UartRefusedSetting tells which); none is replaced. A pseudo-terminal is
 * always asked for 8 data bits without parity, all it keeps; a pty master is
 * no serial device (UART_ERR_NO_DEVICE). Input from before the open is
 * discarded, and the first line sent begins with a CR, ending whatever an
 * earlier user left half-sent. The dialect UART_DIALECT<port> names is
 * spoken from then on (see Dialects above). Returns UART_OK,
 * UART_ERR_PORT_RANGE, UART_ERR_NO_DEVICE, UART_ERR_PERMISSION, UART_ERR_BUSY,
 * UART_ERR_CLOSING, UART_ERR_UNSUPPORTED, UART_ERR_IO, UART_ERR_DIALECT
 * (nothing opened) or UART_ERR_ADAPTER (the port closed again). */
uint16_t UART_CALL UartOpen(int8_t port, int32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits);

/* Closes COM<port>. Lines waiting to be sent (and what a serial line's driver
 * still holds) get 100 ms in all to leave, then are discarded, the line being
 * sent perhaps part-way; received lines not read are discarded. The driver
 * then gets up to another 100 ms to let the device go; one that holds its
 * last close longer (cdc_acm waits up to 30 s for bytes a device no longer
 * reads) finishes it on a thread of its own, and until then an open of that
 * device here waits up to 100 ms and answers UART_ERR_CLOSING;
 * UartDescribePort tells how long the driver may still hold it. Returns UART_OK,
 * UART_ERR_PORT_RANGE or UART_ERR_NOT_OPEN. */
uint16_t UART_CALL UartClose(int8_t port);

/* Queues text and a CR as one line and returns; the port's writer thread
 * sends queued lines in order, each whole, however long the adapter does not
 * read, unless close or a hang-up comes first. While lines wait, at most
 * UART_MAX_QUEUED_LINES and UART_MAX_QUEUED_BYTES, the line being sent among
 * them; a line of any length is taken when none waits. mode: 1 a composed CAN
 * line, translated into the port's dialect (UART_ERR_ARGUMENT for a text that
 * is none: nothing is sent), 0 raw text, sent as it is. Returns UART_OK,
 * UART_ERR_QUEUE_FULL (nothing of the line is sent), UART_ERR_PORT_RANGE,
 * UART_ERR_ARGUMENT,
 * UART_ERR_NOT_OPEN, UART_ERR_DISCONNECTED or UART_ERR_IO (sending failed);
 * after those two the queue is discarded. */
uint16_t UART_CALL UartWrite(int8_t port, const char *text, int32_t mode);

/* The number of complete received lines held (0: none), at the cost of a lock
 * and no system call; a line completed while UART_MAX_HELD_LINES wait is
 * dropped. With no line held, a failure answers its negated code:
 * -UART_ERR_PORT_RANGE, -UART_ERR_NOT_OPEN, -UART_ERR_DISCONNECTED or
 * -UART_ERR_IO (reading failed, until close). */
int32_t UART_CALL UartDataWaiting(int32_t port);

/* Takes the oldest held line: its first UART_LINE_CHARS characters, without
 * terminator, and a NUL into buffer, nothing past them; *outWord (when not
 * null) receives their number. lineChars and reserved (the caller's 10 and 0)
 * are not used. Returns UART_OK, UART_ERR_NO_LINE, UART_ERR_NOT_OPEN,
 * UART_ERR_DISCONNECTED, UART_ERR_PORT_RANGE or UART_ERR_ARGUMENT. */
uint16_t UART_CALL UartRead(int8_t port, char *buffer, uint16_t lineChars, uint16_t reserved, uint16_t *outWord);

/* The device an open of COM<port> would take now, opening nothing: its path
 * (on Windows "COM<port>"), cut to size - 1 characters, and a NUL into buffer,
 * empty when none was found; *found (when not null) receives how many serial
 * devices the search found. Returns UART_OK, UART_ERR_NO_DEVICE,
 * UART_ERR_PORT_RANGE or UART_ERR_ARGUMENT (a null buffer or size 0).
 * UartDescribePort with UART_DESCRIBE_NOW tells the same and more; this call
 * stays, at its ordinal 21, for programs that import it. */
uint16_t UART_CALL UartPortDevice(int8_t port, char *buffer, uint16_t size, uint16_t *found);

/* What COM<port> stands for, opening nothing. which: UART_DESCRIBE_NOW (as an
 * open would resolve it now) or UART_DESCRIBE_LAST_OPEN (what the last open
 * tried, whatever changed since). Into path its device's path (on Windows
 * "COM<port>"), into name what the system calls it: its /dev/serial/by-id
 * name; on Windows the device QueryDosDevice names, after Device Manager's
 * friendly name where SetupAPI has one ("USB Serial Port (COM5), \Device\VCP0"),
 * empty for a port Windows does not have. Each is cut to its size - 1
 * characters and a NUL (size 0: nothing written); *facts gives the full
 * lengths, so a caller can ask again with room. On Linux, queries share one
 * search until a serial device comes or goes (the kernel's word through
 * /dev; the next query after it searches anew); Windows is asked afresh at
 * each query (QueryDosDevice for COM1 to COM9 and one walk of SetupAPI's
 * ports). Returns UART_OK, UART_ERR_PORT_RANGE or UART_ERR_ARGUMENT (null
 * facts, a null text with a size, or another which). */
uint16_t UART_CALL UartDescribePort(int8_t port, uint8_t which, UartPortFacts *facts, char *path, uint16_t pathSize,
                                    char *name, uint16_t nameSize);

/* Which setting made the last open of COM<port> answer UART_ERR_UNSUPPORTED
 * (a UART_SETTING_* value): one the library cannot express exactly, one the
 * device did not read back as set, or one its driver is known to program
 * otherwise. UART_SETTING_UNKNOWN when the last open answered anything else,
 * when the device refused without telling which, or for a port outside 1..9. */
uint16_t UART_CALL UartRefusedSetting(int8_t port);

/* Received lines dropped on COM<port> since its last open, also after close:
 * completed while UART_MAX_HELD_LINES waited, or (slcan) frame lines that do
 * not parse. */
uint64_t UART_CALL UartDroppedLines(int8_t port);

/* Lines COM<port>'s adapter refused (answered with BEL) since the port's last
 * open, also after close; its opening is not counted. */
uint64_t UART_CALL UartRefusedLines(int8_t port);

/* The dialect of COM<port>. which: UART_DESCRIBE_NOW (as UART_DIALECT<port>
 * reads now) or UART_DESCRIBE_LAST_OPEN (as the last open read it, with the
 * command that failed it). Into setting the variable's value, into answer the
 * adapter's last answer with text since the last open (a V, N or F answer),
 * each cut to its size - 1 characters and a NUL (size 0: nothing written);
 * *facts gives the full lengths and the counts. Returns UART_OK,
 * UART_ERR_PORT_RANGE or UART_ERR_ARGUMENT (null facts, a null text with a
 * size, or another which). */
uint16_t UART_CALL UartDescribeDialect(int8_t port, uint8_t which, UartDialectFacts *facts, char *setting,
                                       uint16_t settingSize, char *answer, uint16_t answerSize);

#ifdef __cplusplus
}
#endif

#endif
