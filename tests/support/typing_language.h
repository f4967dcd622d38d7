#pragma once
// The language typed numbers are read in (see setTypingLanguage), set for
// the scope of a test and put back as it was after it, so that no test
// leaves it to the next one in its process.
#include "lib/core/base/typed_number.h"

#include <QString>

namespace mer {

class TypingLanguage {
public:
    explicit TypingLanguage(const QString& lang) : pointGroupedBefore_(typingGroupsWithPoint()) { setTypingLanguage(lang); }
    ~TypingLanguage() { setTypingLanguage(pointGroupedBefore_ ? QStringLiteral("es") : QString()); }
    TypingLanguage(const TypingLanguage&) = delete;
    TypingLanguage& operator=(const TypingLanguage&) = delete;

private:
    bool pointGroupedBefore_;
};

}  // namespace mer
