#pragma once
// An adapter's answer text as the link reads it: its lines without control
// bytes, its lines of hex bytes, and whether it can be a command's own
// answer at all.
#include <QString>
#include <QStringList>
#include <vector>

namespace mer::obd {

// The command as the adapter reads it: upper-cased, blanks removed.
QString commandKey(const QString& command);

// The text without NUL and other control bytes (line breaks and tabs stay):
// some adapters put them into answer lines.
QString withoutControlBytes(QString text);

// The answer check every reader of adapter text goes through: the lines of
// an answer (control bytes dropped) split at blanks, each kept only when it
// has at least three pieces and every piece is one to three hex digits.
std::vector<QStringList> hexLines(const QString& answer);

// True when `answer` cannot be `command`'s own: an empty text (the adapter
// answers every command with something, so an empty one is a stray prompt's),
// or, for a request to the car, an answer whose lines read only as answers of
// another service or PID (its response byte, or a refusal of another service).
// The adapter's own words ("NO DATA", "SEARCHING...", "?", "CAN ERROR",
// "BUS INIT: ...OK"), text that reads as nothing and a line of the request's
// own answer, however short, leave it the command's own.
bool answerOfAnother(const QString& command, const QString& answer);

// True when the answer's first line is the command itself: the adapter
// echoes what it is sent.
bool echoesCommand(const QString& command, const QString& answer);

}  // namespace mer::obd
