/*
 * Implements Sleep with the standard library; the wait can run longer.
 */
#include "platform/sleep.h"

#include <chrono>
#include <thread>

void Sleep(unsigned long milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
