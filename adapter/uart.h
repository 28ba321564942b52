/* The serial adapter library: five operations on COM ports 1 to 9.
 *
 * Port numbers resolve to devices at open time: the environment variable
 * UART_COM<n> (for example UART_COM1=/dev/ttyUSB0) names the device of COMn
 * (a missing device answers UART_ERR_NO_DEVICE: there is no fallback).
 * Without it (or when it is empty) COMn is the n-th serial device present,
 * found through sysfs: USB serial adapters first (ttyACM*, ttyUSB*, by their
 * /dev/serial/by-id names where udev made them, the smallest of several, else
 * by kernel name), then the machine's own UARTs (ttyS* with a UART behind
 * them, ttyAMA*, ...); phantom ttyS* ports and the port the kernel's console
 * uses are left out. UartPortDevice tells what COMn stands for. The
 * environment variable UART_DEVICE_ROOT, a test hook, makes the search look
 * for /sys and /dev under that directory instead. On Windows (uart.dll) COMn
 * is the system's own \\.\COMn.
 *
 * Every operation may be called from any thread. Open, close and write are
 * meant for one thread, data-waiting and read for another; a per-port
 * lifecycle lock keeps a call from ever using a closed or reused device:
 * close waits for a call under way on the port (none waits for the device),
 * and a call on a port that is not open fails at once with UART_ERR_NOT_OPEN.
 * No C++ exception leaves the library; what it did not foresee (no memory,
 * no thread) answers UART_ERR_IO and leaves the port as it was.
 *
 * An open port has two threads of its own. The reader waits for the device
 * and takes in every byte as it arrives, so data-waiting and read cost a lock
 * and no system call, and every line that reaches the library is either
 * delivered or counted in UartDroppedLines. The writer sends queued lines in
 * order, each whole, however long the adapter does not read.
 *
 * Open takes a terminal exclusively with flock (a second open of the same
 * device, under any port number or by another program that locks it, fails
 * with UART_ERR_BUSY, also as root), sets raw mode with the five settings,
 * reads the settings back and refuses what the device did not take (and what
 * a driver is known to program otherwise than it reads back: ftdi_sio with 5
 * or 6 data bits, cdc_acm with 1.5 stop bits, which it sends as 2), and
 * discards input received before the open. A pseudo-terminal has no
 * character size or parity: there the library asks for 8 data bits without
 * parity whatever is given, so the same settings give the same answer at
 * every open. A pty master (/dev/ptmx among them) is no serial device
 * (UART_ERR_NO_DEVICE).
 *
 * Lines on the wire end with CR. Write queues the text and then CR as one
 * line and returns at once; lines are sent in order, each whole, or not at
 * all (refused with UART_ERR_QUEUE_FULL, or discarded at close or hang-up).
 * At most UART_MAX_QUEUED_LINES lines and UART_MAX_QUEUED_BYTES bytes (CRs
 * included) wait per port, the line being sent among them; a line of any
 * length is taken when nothing waits. Close gives queued lines up to 100 ms in
 * all to leave, then discards them; only then, or at a hang-up, can the line
 * being sent be cut part-way. The driver then gets up to another 100 ms to
 * let the device go: one that holds its last close longer (cdc_acm waits up
 * to 30 s for bytes a device no longer reads, and cannot discard them)
 * finishes it on a thread of its own: close returns within about 200 ms in
 * all, whatever the driver does. Until the driver has let go, an open of
 * that device here waits up to 100 ms and then answers UART_ERR_BUSY
 * (another program's open would wait in the kernel). Every open sends one CR before the first queued
 * line, so whatever an earlier close, program, port number or device left
 * half-sent ends there as a line of its own and is never joined to it.
 *
 * Received bytes are cut into lines at CR, LF or BEL (CR LF counts once,
 * empty lines are dropped, NUL bytes are skipped); a line keeps its first
 * UART_LINE_CHARS characters and the rest of it is discarded. At most UART_MAX_HELD_LINES
 * complete lines are held per port; lines completed while that many wait are
 * dropped and counted (UartDroppedLines).
 *
 * A device that vanishes while open (USB adapter unplugged, pty master
 * closed) gives UART_ERR_DISCONNECTED from data-waiting, read and write once
 * the lines received before it have been read; close still works and a new
 * open may follow.
 */
#ifndef ADAPTER_UART_H
#define ADAPTER_UART_H

#include <stdint.h>

/* The standard Windows calling convention (WINAPI: the callee removes its
 * arguments); on x64 the compiler treats it as the one convention there is. */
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
  UART_ERR_BUSY = 4,         /* already open here (any port number) or locked by another program */
  UART_ERR_UNSUPPORTED = 5,  /* a line setting the library or device cannot apply */
  UART_ERR_IO = 6,           /* any other failure of the device */
  UART_ERR_NOT_OPEN = 7,     /* the port is not open */
  UART_ERR_DISCONNECTED = 8, /* the device vanished while open */
  UART_ERR_NO_LINE = 9,      /* read: no complete line is waiting */
  UART_ERR_QUEUE_FULL = 10,  /* write: the send queue is full (the adapter is not reading); nothing queued */
  UART_ERR_ARGUMENT = 11     /* a null text or buffer pointer */
};

/* Which setting an open refused (UartRefusedSetting). */
enum {
  UART_SETTING_UNKNOWN = 0,   /* none, or the device refused without telling which */
  UART_SETTING_BAUD = 1,
  UART_SETTING_DATA_BITS = 2,
  UART_SETTING_PARITY = 3,
  UART_SETTING_STOP_BITS = 4
};

/* How COM<port>'s device was chosen (UartDescribePort). */
enum {
  UART_CHOSEN_NOT_YET = 0,     /* the port was not opened since the library was loaded */
  UART_CHOSEN_BY_SEARCH = 1,   /* the n-th serial device the search found, or none */
  UART_CHOSEN_BY_VARIABLE = 2, /* named by UART_COM<port> */
  UART_CHOSEN_BY_SYSTEM = 3    /* Windows' own COM<port> */
};

/* Number of complete received lines held per port: room for a burst of
 * several thousand frames written at once, which the reader takes in far
 * faster than a caller polling once a millisecond reads them. */
#define UART_MAX_HELD_LINES 8192
/* Characters of one line that read delivers; the rest of a longer line is discarded. */
#define UART_LINE_CHARS 100
/* Lines, and bytes, that may wait to be sent per port. */
#define UART_MAX_QUEUED_LINES 1024
#define UART_MAX_QUEUED_BYTES 65536

/* Opens COM<port>. baud: 9600, 19200, 38400, 57600, 115200, 230400, 460800 or
 * 921600 (no other rate, nothing rounded). dataBits: 5 to 8. parity: 0 none,
 * 1 odd, 2 even. stopBits: 0 one, 1 one and a half (only with 5 data bits),
 * 2 two (not with 5 data bits: termios cannot tell it from 1.5 there).
 * Returns UART_OK or a code: UART_ERR_PORT_RANGE, UART_ERR_NO_DEVICE,
 * UART_ERR_PERMISSION, UART_ERR_BUSY, UART_ERR_UNSUPPORTED, UART_ERR_IO. */
uint16_t UART_CALL UartOpen(int8_t port, int32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits);

/* Closes COM<port>; held lines are discarded. Queued lines (and what a serial
 * line's driver still holds) are given up to 100 ms in all to leave, then
 * discarded; what a pty already took stays for its master to read. The
 * driver then gets up to another 100 ms to let the device go (see above).
 * Returns UART_OK, UART_ERR_PORT_RANGE or UART_ERR_NOT_OPEN. */
uint16_t UART_CALL UartClose(int8_t port);

/* Queues text followed by CR to be sent, without waiting for the device.
 * mode: 1 a composed CAN line, 0 raw text; both are sent the same way.
 * UART_OK: the line will be sent whole unless the port is closed or the
 * device vanishes first. UART_ERR_QUEUE_FULL: the line was refused whole
 * (nothing of it is sent); later lines are taken again once the adapter reads.
 * Returns UART_OK, UART_ERR_PORT_RANGE, UART_ERR_ARGUMENT, UART_ERR_NOT_OPEN,
 * UART_ERR_DISCONNECTED (queued lines were discarded), UART_ERR_QUEUE_FULL or
 * UART_ERR_IO (sending failed; queued lines were discarded). */
uint16_t UART_CALL UartWrite(int8_t port, const char *text, int32_t mode);

/* Answers, without waiting and without a system call, the number of complete
 * lines the port's reader has taken in and holds (0: nothing waits). A failure
 * while no line is held answers the negated code: -UART_ERR_PORT_RANGE,
 * -UART_ERR_NOT_OPEN, -UART_ERR_DISCONNECTED or -UART_ERR_IO (reading failed;
 * the port stays so until closed). */
int32_t UART_CALL UartDataWaiting(int32_t port);

/* Copies the oldest held line, without its terminator, into buffer (room for
 * UART_LINE_CHARS characters and a NUL) and NUL-terminates it; nothing is
 * written past that. lineChars and reserved are accepted for the caller's 10
 * and 0 and not otherwise used; *outWord (when not null) receives the number
 * of characters copied. Returns UART_OK, UART_ERR_NO_LINE, UART_ERR_NOT_OPEN,
 * UART_ERR_DISCONNECTED (the device has gone and every held line was read),
 * UART_ERR_PORT_RANGE or UART_ERR_ARGUMENT. */
uint16_t UART_CALL UartRead(int8_t port, char *buffer, uint16_t lineChars, uint16_t reserved, uint16_t *outWord);

/* What COM<port> stands for right now, as an open now would resolve it: the
 * device's path (on Windows "COM<port>") into buffer, NUL-terminated and cut
 * to size - 1 characters, or an empty string when no serial device was found
 * for it; *found (when not null) receives how many serial devices the search
 * found (0 on Windows). Opens nothing. Returns UART_OK, UART_ERR_NO_DEVICE
 * (nothing found for the port), UART_ERR_PORT_RANGE or UART_ERR_ARGUMENT
 * (a null buffer or size 0). */
uint16_t UART_CALL UartPortDevice(int8_t port, char *buffer, uint16_t size, uint16_t *found);

/* Which setting made the last open of COM<port> answer UART_ERR_UNSUPPORTED
 * (a UART_SETTING_* value): one the library cannot express exactly, one the
 * device did not read back as set, or one its driver is known to program
 * otherwise. UART_SETTING_UNKNOWN when the last open answered anything else,
 * when the device refused without telling which, or for a port outside 1..9. */
uint16_t UART_CALL UartRefusedSetting(int8_t port);

/* Complete lines dropped on COM<port> since it was last opened because
 * UART_MAX_HELD_LINES were already waiting; still readable after close until
 * the next open. For tests and benchmarks. */
uint64_t UART_CALL UartDroppedLines(int8_t port);

#ifdef __cplusplus
}
#endif

#endif
