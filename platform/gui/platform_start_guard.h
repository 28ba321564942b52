#pragma once

// Held while the Qt application is created. Where Qt can start none of its platforms (a
// display named but not answering, a platform that is not installed), it would abort after a
// hint that misleads ("Reinstalling the application may fix this problem"); under the guard
// the program instead writes one line to standard error saying what was tried and what to do
// (display_failure.h), and ends with exit status 1.
//
// Qt's other messages meanwhile are held back, so that a failure prints that line alone; the
// guard passes them on, in order, when it goes. One guard at a time.

class PlatformStartGuard {
 public:
  // `programName` begins the line; it must outlive the guard.
  explicit PlatformStartGuard(const char* programName);
  ~PlatformStartGuard();
  PlatformStartGuard(const PlatformStartGuard&) = delete;
  PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};
