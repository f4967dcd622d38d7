#pragma once
// Finding an owner tool by typing: the folding both sides of a comparison go
// through, the training texts a tool is also found by, and the match order.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace mer {

// What the search reads of one training item and one chapter.
struct TrainingItemText {
    QString id;
    QString title;
    QStringList words;
    QStringList steps;
};
struct TrainingChapterText {
    QString id;
    std::vector<TrainingItemText> items;
};

// The books' search folding (wiring::plainFold): lower case; Arabic short
// vowels and tatweel dropped; alef forms made bare; teh marbuta to heh; alef
// maksura and yeh to Farsi yeh; kaf and gaf to keheh; tcheh to jeem. Spaces stay.
QString foldToolText(const QString& text);

// The folded words of a query (split on white space, empty pieces dropped).
QStringList toolQueryWords(const QString& query);

// Key to folded text: "#" + chapter id for a whole chapter (its items' texts
// joined by a space), and each item id for the item's title, words and steps.
// A later key replaces an earlier equal one.
QHash<QString, QString> trainingIndex(const std::vector<TrainingChapterText>& book);

// The training key searched with a tool: a few tools use another key, the
// rest their own id.
QString toolTrainingKey(const QString& toolId);

// One tool as the search sees it.
struct ToolName {
    QString id;
    QString label;
};

// Positions in `tools` of those whose folded label holds every word (in
// catalogue order), followed by those whose label plus training text holds
// every word. A query without words matches every tool directly.
std::vector<std::size_t> findTools(const std::vector<ToolName>& tools, const QString& query, const QHash<QString, QString>& index);

}  // namespace mer
