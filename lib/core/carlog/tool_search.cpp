/*
 * Matches a typed query against tool labels and the training texts tied to them. The query, the
 * labels and the training texts all pass through foldToolText, so spelling variants compare equal.
 * The index from trainingIndex is built beforehand and handed to findTools, which looks up each
 * tool that its label alone did not match through toolTrainingKey.
 */
#include "lib/core/carlog/tool_search.h"

#include "lib/core/wiring/book_text.h"

#include <QRegularExpression>

namespace mer {
namespace tool_search_impl {

// Plain substring tests, so word order does not matter and a part of a word is enough. An empty
// word list gives true.
bool holdsAll(const QString& text, const QStringList& words) {
    for (const QString& w : words)
        if (!text.contains(w)) return false;
    return true;
}

}  // namespace tool_search_impl

QString foldToolText(const QString& text) { return wiring::plainFold(text); }

QStringList toolQueryWords(const QString& query) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return foldToolText(query).split(blanks, Qt::SkipEmptyParts);
}

QHash<QString, QString> trainingIndex(const std::vector<TrainingChapterText>& book) {
    QHash<QString, QString> index;
    for (const TrainingChapterText& chapter : book) {
        QStringList itemTexts;
        std::vector<std::pair<QString, QString>> items;
        for (const TrainingItemText& item : chapter.items) {
            QStringList parts{item.title};
            parts += item.words;
            parts += item.steps;
            const QString folded = foldToolText(parts.join(u' '));
            itemTexts.push_back(folded);
            items.emplace_back(item.id, folded);
        }
        // The "#" keeps a chapter's key apart from an item that has the same id.
        index.insert(u'#' + chapter.id, itemTexts.join(u' '));
        for (auto& [id, folded] : items) index.insert(id, folded);
    }
    return index;
}

QString toolTrainingKey(const QString& toolId) {
    static const QHash<QString, QString> aliases{
        {QStringLiteral("obd"), QStringLiteral("#diagnose")},  {QStringLiteral("repair-ok"), QStringLiteral("repairok")},
        {QStringLiteral("work"), QStringLiteral("shift")},     {QStringLiteral("workshops"), QStringLiteral("quotes")},
        {QStringLiteral("assistant"), QStringLiteral("memory")}, {QStringLiteral("inbox"), QStringLiteral("notify")},
    };
    return aliases.value(toolId, toolId);
}

std::vector<std::size_t> findTools(const std::vector<ToolName>& tools, const QString& query, const QHash<QString, QString>& index) {
    using namespace tool_search_impl;
    const QStringList words = toolQueryWords(query);
    std::vector<std::size_t> direct, viaTraining;
    for (std::size_t i = 0; i < tools.size(); ++i) {
        const QString name = foldToolText(tools[i].label);
        if (holdsAll(name, words)) {
            // A label match ends this tool's turn, so no position can appear in both lists.
            direct.push_back(i);
            continue;
        }
        // Label and training text are searched as one, so of two query words one may be in the
        // label and the other in the training text. A key that is not in the index adds only an
        // empty text.
        const QString text = name + u' ' + index.value(toolTrainingKey(tools[i].id));
        if (holdsAll(text, words)) viaTraining.push_back(i);
    }
    direct.insert(direct.end(), viaTraining.begin(), viaTraining.end());
    return direct;
}

}  // namespace mer
