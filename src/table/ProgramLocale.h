#pragma once

#include <QLocale>

namespace velmora::table {

// The program writes and reads dates, numbers and month names the Italian way,
// whatever the machine's own language: a template prints the same from the main
// window, the template editor and the command line. Every front end calls
// install() once at start-up, before any window or command runs.
namespace ProgramLocale {

QLocale italian();
void install();

} // namespace ProgramLocale

} // namespace velmora::table
