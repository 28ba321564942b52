#pragma once

// What a COM port number stands for, told to the operator: the informative
// text of a failed open and the port box's tooltip.

#include <QString>
#include <cstdint>

#include "app/Unit1.h"

// What the serial library resolves COM<port> to right now.
struct PortMeaning {
  QString device;  // empty: no serial device was found for the port
  int found = 0;   // serial devices the library's search found
};

// Asks the library (UartPortDevice); opens nothing.
PortMeaning PortMeaningOf(int port);

// "COM1 stands for /dev/ttyUSB0." or that no device was found for it and how many were.
QString PortMeaningText(int port, const PortMeaning& meaning);

// What open's result `code` means for the port and settings, and its remedy;
// for code 5 the setting the library says was refused (UartRefusedSetting).
QString OpenCodeText(std::uint16_t code, const TSerialSettings& settings);

// The informative text of "Open COM Error, Error Code n": what COM<port> stood
// for and what the code means.
QString OpenErrorDetails(std::uint16_t code, const TSerialSettings& settings);

// One line per port box item: what COM1 .. COM9 stand for now.
QString PortsToolTip();
