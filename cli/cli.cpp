// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line converter: options, and each input streamed through the engine in pieces.
//
//   zoriven --to latin|cyrillic [--rules classic|official] [--apostrophe modifier|ascii]
//           [--encoding utf-8|cp1251] [-o OUTPUT] [FILE...]
//
// Every input is one text, fed to the engine's converter in pieces and finished before the next
// input, so the first character of each file is the start of a text.
#include "cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parallel_conversion.h"
#include "platform.h"
#include "zoriven/engine/converter.h"
#include "zoriven/engine/processor.h"

namespace zoriven::cli {
namespace {

constexpr char kUsage[] =
    "Usage: zoriven --to latin|cyrillic [--rules classic|official] [--apostrophe modifier|ascii]\n"
    "               [--encoding utf-8|cp1251] [-o OUTPUT] [FILE...]\n";

constexpr char kHelpText[] =
    "Converts Uzbek text between the Latin and the Cyrillic alphabet.\n"
    "\n"
    "  --to latin|cyrillic      the alphabet to convert to\n"
    "  --rules classic|official the official Uzbek Latin alphabet of 1995 and its\n"
    "                           spelling rules (default for UTF-8, the most accurate),\n"
    "                           or the classic rule tables (default, and the only rules,\n"
    "                           for --encoding cp1251: only they write Windows-1251)\n"
    "  --apostrophe modifier|ascii\n"
    "                           with the official rules: write o', g' and the hard sign\n"
    "                           with the modifier letters U+02BB and U+02BC (default),\n"
    "                           or all with the ASCII ' (the classic rules always do)\n"
    "  --encoding utf-8|cp1251  encoding of input and output (default: utf-8)\n"
    "  -o, --output OUTPUT      write to OUTPUT instead of standard output; OUTPUT is\n"
    "                           replaced only when the whole conversion succeeded\n"
    "  --help                   show this help and exit\n"
    "  --version                show the version and exit\n"
    "\n"
    "Each FILE is converted as a text of its own, in order. With no FILE, or where FILE\n"
    "is -, standard input is read.\n"
    "\n"
    "Exit status: 0 on success, 1 on a read, write or encoding error, 2 on a usage error.\n";

constexpr char kStdinName[] = "standard input";
constexpr char kStdoutName[] = "standard output";

struct Options {
  bool directionGiven = false;
  bool rulesGiven = false;
  bool apostropheGiven = false;
  ConverterOptions converter;  // encoding UTF-8 unless asked otherwise
  std::string output;          // empty: standard output
  std::vector<std::string> inputs;
};

enum class Action { kConvert, kHelp, kVersion, kUsageError };

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Reads an option's value that is one of two words (in any case): `second` tells which; false
// with a message if it is neither.
bool PickOne(const std::string& name, const std::string& value, const char* first,
             const char* second, bool& isSecond, std::string& problem) {
  const std::string v = Lower(value);
  isSecond = v == second;
  if (isSecond || v == first) return true;
  problem = name + " must be '" + first + "' or '" + second + "', not '" + value + "'";
  return false;
}

// Reads the command line into `o`; on a usage error `problem` says what is wrong.
Action Parse(const std::vector<std::string>& args, Options& o, std::string& problem) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      o.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help") return Action::kHelp;
    if (arg == "--version") return Action::kVersion;

    // The options that take a value: "--name value", "--name=value", "-o value", "-ovalue".
    std::string name = arg;
    std::string value;
    bool hasValue = false;
    if (arg.compare(0, 2, "--") == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        hasValue = true;
      }
    } else if (arg.compare(0, 2, "-o") == 0 && arg.size() > 2) {
      name = "-o";
      value = arg.substr(2);
      hasValue = true;
    }
    if (name != "--to" && name != "--encoding" && name != "--output" && name != "-o" &&
        name != "--rules" && name != "--apostrophe") {
      problem = "unknown option '" + arg + "'";
      return Action::kUsageError;
    }
    if (!hasValue) {
      if (i + 1 == args.size()) {
        problem = "option '" + name + "' needs an argument";
        return Action::kUsageError;
      }
      value = args[++i];
    }

    if (name == "--to") {
      const std::string v = Lower(value);
      if (v == "latin") {
        o.converter.direction = Direction::kCyrillicToLatin;
      } else if (v == "cyrillic") {
        o.converter.direction = Direction::kLatinToCyrillic;
      } else {
        problem = "--to must be 'latin' or 'cyrillic', not '" + value + "'";
        return Action::kUsageError;
      }
      o.directionGiven = true;
    } else if (name == "--encoding") {
      const std::string v = Lower(value);
      if (v == "utf-8" || v == "utf8") {
        o.converter.encoding = Encoding::kUtf8;
      } else if (v == "cp1251" || v == "windows-1251") {
        o.converter.encoding = Encoding::kCp1251;
      } else {
        problem = "--encoding must be 'utf-8' or 'cp1251', not '" + value + "'";
        return Action::kUsageError;
      }
    } else if (name == "--rules") {
      const RuleSetInfo* rules = FindRuleSet(value.c_str());
      if (rules == nullptr) {
        problem = name + " must be";
        for (size_t k = 0; k < kRuleSetCount; ++k) {
          problem += std::string(k == 0 ? " '" : " or '") + kRuleSets[k].name + "'";
        }
        problem += ", not '" + value + "'";
        return Action::kUsageError;
      }
      o.converter.rules = rules->rules;
      o.rulesGiven = true;
    } else if (name == "--apostrophe") {
      bool ascii = false;
      if (!PickOne(name, value, "modifier", "ascii", ascii, problem)) {
        return Action::kUsageError;
      }
      o.converter.apostrophe = ascii ? Apostrophe::kAscii : Apostrophe::kModifier;
      o.apostropheGiven = true;
    } else {
      if (value.empty()) {
        problem = "the output file name is empty";
        return Action::kUsageError;
      }
      o.output = value == "-" ? std::string() : value;
    }
  }
  if (!o.directionGiven) {
    problem = "missing --to latin|cyrillic";
    return Action::kUsageError;
  }
  // Unicode text gets the official rules unless the classic ones are asked for; Windows-1251
  // text the classic tables, the only ones that can write it.
  ConverterOptions& c = o.converter;
  if (!o.rulesGiven) c.rules = DefaultRules(c.encoding);
  const RuleSetInfo& rules = InfoOf(c.rules);
  if ((rules.encodings & EncodingBit(c.encoding)) == 0) {
    problem = std::string("--rules ") + rules.name +
              " works on Unicode text only: it cannot be used with --encoding cp1251";
    return Action::kUsageError;
  }
  if (o.apostropheGiven && !rules.apostropheStyles) {
    problem = o.rulesGiven
                  ? "--apostrophe needs --rules official: the classic rules always write '"
                  : "--apostrophe needs the official rules, which --encoding cp1251 cannot "
                    "use: the classic rules always write '";
    return Action::kUsageError;
  }
  return Action::kConvert;
}

// Flushes and closes standard output; a write error that the buffer hid shows up here.
bool FinishStdout(std::string& error) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
  const int flushErrno = errno;
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  if (flushed && closed) return true;
  error =
      std::string(kStdoutName) + ": write error: " + WriteErrorText(flushed ? errno : flushErrno);
  return false;
}

// Writes data[0, size), if anything; false with a message on failure.
bool WriteBytes(const char* data, size_t size, FILE* out, const std::string& outName,
                std::string& error) {
  if (size == 0) return true;
  errno = 0;
  // Flushed at once: what a pipe brought goes out as soon as it is converted.
  if (std::fwrite(data, 1, size, out) == size && std::fflush(out) == 0) return true;
  error = outName + ": write error: " + WriteErrorText(errno);
  return false;
}

// Writes what the converter put out; false with a message on failure.
bool WriteOutput(const Converter& converter, FILE* out, const std::string& outName,
                 std::string& error) {
  return WriteBytes(converter.Output(), converter.OutputSize(), out, outName, error);
}

// The message of a failed read of input `name`, from errno.
std::string ReadErrorText(const std::string& name) {
  return name + ": read error: " + (errno == 0 ? "unknown error" : std::strerror(errno));
}

// Converts one input, read in pieces, piece by piece; false with a message on failure.
bool ConvertInput(Converter& converter, FILE* in, const std::string& name, char* piece, FILE* out,
                  const std::string& outName, std::string& error) {
  for (;;) {
    errno = 0;
    const long n = ReadSome(in, piece, kPieceSize);
    if (n < 0) {
      error = ReadErrorText(name);
      converter.Reset();
      return false;
    }
    if (n == 0) break;
    if (converter.Feed(piece, static_cast<size_t>(n)) != Status::kOk) {
      error = name + ": " + converter.ErrorMessage();
      return false;
    }
    if (!WriteOutput(converter, out, outName, error)) {
      converter.Reset();
      return false;
    }
  }
  if (converter.Finish() != Status::kOk) {
    error = name + ": " + converter.ErrorMessage();
    return false;
  }
  return WriteOutput(converter, out, outName, error);
}

// Converts one input in parts on several threads (parallel_conversion.h); false with a message
// on failure, as ConvertInput.
bool ConvertInputInParts(ParallelConversion& parallel, Converter& converter, FILE* in,
                         const std::string& name, FILE* out, const std::string& outName,
                         std::string& error) {
  // A batch takes all that is ready at once, so that a pipe's steady flow fills whole batches
  // (a pipe gives at most its buffer's worth a read); a read that would wait ends it, so that
  // what came goes out first. Once a batch holds more than a pipe's buffer, the input comes in
  // bulk (a program writing a file into the pipe), and more is awaited for a millisecond, the
  // time the writer takes to fill the pipe again.
  constexpr size_t kBulk = size_t{64} << 10;
  bool ended = false;
  const auto read = [&](char* buffer, size_t capacity) -> long {
    size_t total = 0;
    while (!ended && total < capacity && (total == 0 || ReadyToRead(in, total >= kBulk ? 1 : 0))) {
      errno = 0;
      const long n = ReadSome(in, buffer + total, capacity - total);
      if (n < 0) {
        error = ReadErrorText(name);
        return -1;
      }
      ended = n == 0;  // read once only: a terminal's end of file is a single Ctrl+D
      total += static_cast<size_t>(n);
    }
    return static_cast<long>(total);
  };
  const auto write = [&](const char* data, size_t size) {
    return WriteBytes(data, size, out, outName, error);
  };
  switch (parallel.Convert(converter, read, write)) {
    case ParallelConversion::Result::kOk:
      return true;
    case ParallelConversion::Result::kInvalidText:
      error = name + ": " + parallel.ErrorMessage();
      return false;
    case ParallelConversion::Result::kReadError:
    case ParallelConversion::Result::kWriteError:
      break;
  }
  return false;
}

// Converts all inputs; false with a message on failure.
bool ConvertAll(const Options& o, FILE* out, const std::string& outName, std::string& error) {
  Converter converter(o.converter);
  const std::unique_ptr<char[]> piece(new char[kPieceSize]);
  // UTF-8 by the official rules goes on every core; the classic tables are faster than reading.
  const unsigned parts = DefaultPartCount();
  std::unique_ptr<ParallelConversion> parallel;
  if (ConvertsInParts(o.converter) && parts >= 2) {
    parallel = std::make_unique<ParallelConversion>(o.converter, parts);
  }
  // Each converted piece is written whole and at once: through no buffer of the stream, which
  // would copy part of it and take a second write to flush.
  std::setvbuf(out, nullptr, _IONBF, 0);
  const std::vector<std::string> inputs =
      o.inputs.empty() ? std::vector<std::string>{"-"} : o.inputs;
  for (const std::string& input : inputs) {
    FILE* in = stdin;
    std::string name = kStdinName;
    if (input == "-") {
      std::clearerr(stdin);  // standard input may be read again after an end of file
    } else {
      name = input;
      std::string why;
      in = OpenForReading(input, why);
      if (in == nullptr) {
        error = input + ": " + why;
        return false;
      }
    }
    const bool converted =
        parallel ? ConvertInputInParts(*parallel, converter, in, name, out, outName, error)
                 : ConvertInput(converter, in, name, piece.get(), out, outName, error);
    if (in != stdin) std::fclose(in);  // closed before the output may replace it (-o FILE)
    if (!converted) return false;
  }
  return true;
}

// Writes text to standard output and ends it; 0, or 1 if it could not be written.
int PrintAndExit(const char* text) {
  std::string error;
  if (std::fputs(text, stdout) >= 0 && FinishStdout(error)) return 0;
  if (error.empty()) error = std::string(kStdoutName) + ": write error: " + WriteErrorText(errno);
  WriteDiagnostic("zoriven: " + error + "\n");
  return 1;
}

}  // namespace

int Main(const std::vector<std::string>& args) {
  PrepareStandardStreams();
  if (!ProcessorRunsThisBuild()) {
    WriteDiagnostic(std::string(kProcessorTooOld) + "\n");
    return 1;
  }
  // A width forced for testing that names none is refused rather than silently ignored.
  if (*SimdSettingProblem() != '\0') {
    WriteDiagnostic(std::string("zoriven: ") + SimdSettingProblem() + "\n");
    return 2;
  }

  Options options;
  std::string problem;
  switch (Parse(args, options, problem)) {
    case Action::kHelp:
      return PrintAndExit((std::string(kUsage) + kHelpText).c_str());
    case Action::kVersion:
      return PrintAndExit(kVersionLine);
    case Action::kUsageError:
      WriteDiagnostic("zoriven: " + problem + "\n" + kUsage +
                      "Try 'zoriven --help' for more information.\n");
      return 2;
    case Action::kConvert:
      break;
  }

  std::string error;
  if (options.output.empty()) {
    if (ConvertAll(options, stdout, kStdoutName, error) && FinishStdout(error)) return 0;
  } else {
    PendingOutput pending;
    std::string why;
    if (!BeginOutput(options.output, pending, why)) {
      error = options.output + ": cannot create: " + why;
    } else if (!ConvertAll(options, pending.file, options.output, error)) {
      AbandonOutput(pending);
    } else if (CommitOutput(pending, why)) {
      if (!pending.warning.empty()) {
        WriteDiagnostic("zoriven: " + options.output + ": warning: " + pending.warning + "\n");
      }
      return 0;
    } else {
      error = options.output + ": " + why;
    }
  }
  WriteDiagnostic("zoriven: " + error + "\n");
  return 1;
}

}  // namespace zoriven::cli
