/*
 * Names the calling thread; the call's result is ignored, so a refused name has no further effect.
 */
#include <pthread.h>

#include "adapter/serial_device.h"

namespace adapter {

void NameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace adapter
