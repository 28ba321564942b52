#!/usr/bin/env python3
"""Checks that every program and DLL of the Windows package has its licence notice.

The package is the build's install tree (installed here into a fresh directory,
as CPack does for the zip and the installer) or a zip given by --zip. Each .exe
and .dll must belong to a component of COMPONENTS, each of whose notice files
must be in the package and hold the text that shows it is the right one;
THIRD-PARTY-NOTICES.txt must name every DLL, Qt's exact source version and the
console's source zip, which must hold the scripts that build the package; the
texts must have Windows line ends.

Usage: check_notices.py (--build DIR | --zip FILE) --qt-version V [--licence-page FILE]
"""
import argparse
import fnmatch
import io
import os
import subprocess
import sys
import tempfile
import zipfile

OWN = [("LICENSE.txt", "MIT License")]
QT = [("licenses/qt/LGPL-3.0-only.txt", "GNU LESSER GENERAL PUBLIC LICENSE"),
      ("licenses/qt/GPL-3.0-only.txt", "GNU GENERAL PUBLIC LICENSE"),
      ("licenses/qt/debian-copyright.txt", "src/3rdparty/freetype")]
GCC_RUNTIME = [("licenses/gcc-runtime/copyright.txt", "GCC RUNTIME LIBRARY EXCEPTION")]
WINPTHREADS = [("licenses/mingw-w64/copyright.txt", "Files: mingw-w64-libraries/winpthreads/*"),
               ("licenses/mingw-w64/copyright.txt", "Lockless Inc.")]

# Shipped file (a pattern over its path in the package) -> the notices it needs.
COMPONENTS = [
    ("can-adapter-console.exe", OWN),
    ("uart.dll", OWN),
    ("Qt6*.dll", QT),
    ("platforms/*.dll", QT),
    ("styles/*.dll", QT),
    ("libstdc++-6.dll", GCC_RUNTIME),
    ("libgcc_s_seh-1.dll", GCC_RUNTIME),
    ("libwinpthread-1.dll", WINPTHREADS),
]
# The console's own source, with what builds the package and its Qt.
SOURCE_ZIP = "source/can-adapter-console-*-source.zip"
SOURCE_SCRIPTS = ["scripts/build.sh", "scripts/qt-windows.sh", "packaging/windows/CMakeLists.txt", "adapter/uart.h"]
WINDOWS_TEXTS = ["README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"]


def package_files(args, work):
    """The package's files: path inside it -> bytes."""
    if args.zip:
        with zipfile.ZipFile(args.zip) as archive:
            names = [n for n in archive.namelist() if not n.endswith("/")]
            top = os.path.commonpath(names) if len(names) > 1 else ""
            return {os.path.relpath(n, top): archive.read(n) for n in names}
    subprocess.run(["cmake", "--install", args.build, "--prefix", work], check=True, stdout=subprocess.DEVNULL)
    files = {}
    for root, _, names in os.walk(work):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, work).replace(os.sep, "/")] = f.read()
    return files


def problems_of(files, qt_version):
    problems = []
    binaries = [p for p in files if p.lower().endswith((".exe", ".dll"))]
    if not binaries:
        problems.append("the package holds no program or DLL")
    notices = files.get("THIRD-PARTY-NOTICES.txt", b"").decode("utf-8", "replace")
    for path in sorted(binaries):
        needs = [n for pattern, n in COMPONENTS if fnmatch.fnmatchcase(path, pattern)]
        if not needs:
            problems.append(path + ": no component of the notices claims it")
            continue
        for notice, text in needs[0]:
            if notice not in files:
                problems.append(path + ": its notice " + notice + " is not in the package")
            elif text.encode() not in files[notice]:
                problems.append(path + ": " + notice + " does not hold \"" + text + "\"")
        if path.endswith(".dll") and needs[0] is not OWN and os.path.basename(path) not in notices:
            problems.append(path + ": THIRD-PARTY-NOTICES.txt does not name it")
    for text in ("Qt " + qt_version, "qt6-base=" + qt_version, "scripts/qt-windows.sh", "-DFEATURE_"):
        if text not in notices:
            problems.append("THIRD-PARTY-NOTICES.txt does not say \"" + text + "\"")
    problems += source_problems(files, notices)
    for name in WINDOWS_TEXTS:
        content = files.get(name)
        if content is None:
            problems.append(name + " is not in the package")
        elif content.count(b"\n") != content.count(b"\r\n"):
            problems.append(name + " has line ends other than CRLF")
    return problems


def source_problems(files, notices):
    """The console's source zip is in the package, named by the notices, with the scripts that build it all."""
    zips = [p for p in files if fnmatch.fnmatchcase(p, SOURCE_ZIP)]
    if len(zips) != 1:
        return ["the package holds %d source zips (%s), not one" % (len(zips), SOURCE_ZIP)]
    if "source\\" + os.path.basename(zips[0]) not in notices:
        return ["THIRD-PARTY-NOTICES.txt does not name source\\" + os.path.basename(zips[0])]
    with zipfile.ZipFile(io.BytesIO(files[zips[0]])) as archive:
        names = {n.split("/", 1)[-1] for n in archive.namelist()}
    return [zips[0] + " does not hold " + script for script in SOURCE_SCRIPTS if script not in names]


def licence_page_problems(page):
    with open(page, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    problems = []
    if "No license provided" in text:
        problems.append("the installer's licence page is CPack's placeholder")
    for part in ("MIT License", "GNU Lesser General Public License", "libwinpthread-1.dll"):
        if part not in text:
            problems.append("the installer's licence page does not show \"" + part + "\"")
    return problems


def main():
    parser = argparse.ArgumentParser()
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--build")
    where.add_argument("--zip")
    parser.add_argument("--qt-version", required=True)
    parser.add_argument("--licence-page")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="package-notices-") as work:
        files = package_files(args, work)
    problems = problems_of(files, args.qt_version)
    if args.licence_page:
        problems += licence_page_problems(args.licence_page)
    for problem in problems:
        print("package notices: " + problem, file=sys.stderr)
    if problems:
        sys.exit(1)
    binaries = sorted(p for p in files if p.lower().endswith((".exe", ".dll")))
    print("package notices: every one of %s has its notice" % ", ".join(binaries))


if __name__ == "__main__":
    main()
