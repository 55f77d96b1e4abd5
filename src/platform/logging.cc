#include "platform/logging.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "base2/file_path.h"
#include "base2/string_util.h"
#include "base2/text_convert.h"
#include "platform/append_file.h"
#include "platform/process.h"
#include "platform/system_text.h"

namespace logging {
namespace {

struct LogState {
  std::mutex lock;
  std::unique_ptr<platform::AppendFile> file;
  int min_level = LOG_INFO;
  int echo_level = LOG_FATAL + 1;  // none
};

// Never destroyed: lines may still be written while statics are torn down.
LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

// Longer messages are cut: a page can put any text into a line (a path, a
// uid), and must not fill the disk with it.
constexpr size_t kMaxMessageBytes = 16 * 1024;

// One line per message whatever it holds: control characters (CR and LF
// among them) are written as \xNN, so no text can start a line of its own.
// Bytes of multi-byte characters are never below 0x20 (UTF-8, GBK).
std::string SafeMessage(std::string_view message) {
  size_t keep = message.size() > kMaxMessageBytes ? platform::SystemTextPrefixLength(message, kMaxMessageBytes)
                                                  : message.size();
  std::string out;
  out.reserve(keep + 16);
  for (char c : message.substr(0, keep)) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  if (keep < message.size()) out += " [cut: " + std::to_string(message.size()) + " bytes]";
  return out;
}

// What the signal-safe writer uses: the open file, and the local time's
// offset from UTC (looking up the time zone is not safe in a handler).
std::atomic<platform::AppendFile*> g_signal_safe_file{nullptr};
std::atomic<long> g_utc_offset_seconds{0};

// A file the signal-safe writer may still be writing to when it is
// replaced or closed (a crash while the program ends): never freed, only
// closed with the process.
void Retire(std::unique_ptr<platform::AppendFile> file) {
  if (file) static_cast<void>(file.release());
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
long DaysFromCivil(long year, unsigned month, unsigned day) {
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<long>(day_of_era) - 719468;
}

void CivilFromDays(long days, unsigned* month, unsigned* day) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned mp = (5 * day_of_year + 2) / 153;
  *day = day_of_year - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
}

void RememberUtcOffset() {
  std::time_t now = std::time(nullptr);
  std::tm local = platform::LocalTime(now);
  long local_seconds = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                     static_cast<unsigned>(local.tm_mday)) * 86400L +
                       local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
  g_utc_offset_seconds.store(local_seconds - static_cast<long>(now));
}

}  // namespace

const char* SeverityName(int severity) {
  switch (severity) {
    case LOG_WARNING: return "WARNING";
    case LOG_ERROR: return "ERROR";
    case LOG_FATAL: return "FATAL";
    default: return "INFO";
  }
}

LogSeverity SeverityFromLevel(int level) {
  return (level >= LOG_INFO && level <= LOG_FATAL) ? static_cast<LogSeverity>(level) : LOG_INFO;
}

std::string DailyLogFileName(std::string_view exe_dir, const std::tm& date) {
  char name[64];
  std::snprintf(name, sizeof(name), "shell_%d-%d-%d.log", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
  return base2::JoinPath(base2::JoinPath(exe_dir, "logs"), name);
}

std::string FormatLogLine(const std::tm& time, int severity, std::string_view file, int line,
                          std::string_view message) {
  std::string_view source = base2::BaseName(file);
  source = source.substr(0, source.find('.'));
  char prefix[64];
  std::snprintf(prefix, sizeof(prefix), "[%02d%02d/%02d%02d%02d:%s:", time.tm_mon + 1, time.tm_mday, time.tm_hour,
                time.tm_min, time.tm_sec, SeverityName(severity));
  std::string out = prefix;
  out.append(source);
  out += '(';
  out += std::to_string(line);
  out += ")] ";
  out += SafeMessage(message);
  out += '\n';
  return out;
}

std::string InitLogging(const std::string& path) {
  std::string used = path;
  std::unique_ptr<platform::AppendFile> file = platform::AppendFile::Open(path);
  if (!file) file = platform::AppendFile::Open(used = "debug.log");
  if (!file) used.clear();
  RememberUtcOffset();
  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  g_signal_safe_file.store(file.get());
  Retire(std::move(state.file));
  state.file = std::move(file);
  return used;
}

void CloseLogFile() {
  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  g_signal_safe_file.store(nullptr);
  Retire(std::move(state.file));
}

void SetMinLogLevel(int level) {
  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.min_level = level;
}

void EchoToStandardError(int min_severity) {
  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.echo_level = min_severity;
}

void WriteLogLine(std::string_view file, int line, int severity, std::string_view message) {
  try {
    LogState& state = State();
    std::string text = FormatLogLine(platform::LocalTime(std::time(nullptr)), severity, file, line, message);
    std::lock_guard<std::mutex> hold(state.lock);
    if (severity >= state.echo_level) std::fwrite(text.data(), 1, text.size(), stderr);
    if (severity < state.min_level || !state.file) return;
    state.file->Append(text);
  } catch (...) {
    // Logging never fails its caller.
  }
}

void WriteLogLineFromSignalHandler(const char* file, int line, int severity, const char* message) {
  platform::AppendFile* out = g_signal_safe_file.load();
  if (!out) return;
  long local = static_cast<long>(std::time(nullptr)) + g_utc_offset_seconds.load();
  long days = (local >= 0 ? local : local - 86399) / 86400, seconds = local - days * 86400;
  unsigned month = 1, day = 1;
  CivilFromDays(days, &month, &day);
  const char* source = file;
  for (const char* c = file; *c; ++c) {
    if (*c == '/' || *c == '\\') source = c + 1;
  }
  size_t source_length = 0;
  while (source[source_length] && source[source_length] != '.') ++source_length;
  // Formatted by hand: printf is not safe in a signal handler.
  char text[8192];
  size_t at = 0;
  auto put = [&](const char* bytes, size_t count) {
    while (count-- > 0 && at < sizeof(text) - 1) text[at++] = *bytes++;
  };
  auto put_two_digits = [&](long value) {
    char digits[2] = {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
    put(digits, 2);
  };
  auto put_number = [&](long value) {
    char digits[65];
    put(digits, base2::FormatUnsigned(static_cast<unsigned long long>(value), 10, digits));
  };
  put("[", 1);
  put_two_digits(month);
  put_two_digits(day);
  put("/", 1);
  put_two_digits(seconds / 3600);
  put_two_digits(seconds / 60 % 60);
  put_two_digits(seconds % 60);
  put(":", 1);
  put(SeverityName(severity), std::strlen(SeverityName(severity)));
  put(":", 1);
  put(source, source_length);
  put("(", 1);
  put_number(line < 0 ? 0 : line);
  put(")] ", 3);
  put(message, std::strlen(message));
  text[at++] = '\n';
  out->Append(std::string_view(text, at));
}

LogMessage::~LogMessage() {
  try {
    WriteLogLine(file_, line_, severity_, platform::Utf8ToSystem(stream_.str()));
  } catch (...) {
  }
}

}  // namespace logging
