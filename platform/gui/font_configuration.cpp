#include "platform/gui/font_configuration.h"

#ifdef __linux__
#include <dlfcn.h>

namespace {

// FcInit of the fontconfig library Qt is linked to, found among the libraries
// already loaded (so the program needs neither fontconfig's header nor its
// development package); nothing where no fontconfig is loaded.
void LoadConfiguration() {
  using FcInitFunction = int (*)();
  if (const auto fcInit = reinterpret_cast<FcInitFunction>(dlsym(RTLD_DEFAULT, "FcInit"))) fcInit();
}

}  // namespace
#endif

FontConfigurationLoad::FontConfigurationLoad() {
#ifdef __linux__
  loader_ = std::jthread(LoadConfiguration);
#endif
}

void FontConfigurationLoad::Wait() {
  if (loader_.joinable()) loader_.join();
}
