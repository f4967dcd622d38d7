#pragma once
// The car assistant's shared pieces: the home card with the latest review,
// the card of one finding with its action, the "about your car" box, the
// line that says where an answer came from, the "did it help?" vote and the
// data notice the owner agrees to before anything is sent.
#include "lib/core/assistant/ai_records.h"
#include "toolkit/tk.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace mer {

class AppLocalizations;

QString priorityLabel(const AppLocalizations& l, const QString& priority);
// Red for "high", amber for "medium", blue for anything else.
tk::Color priorityColor(const QString& priority);

// On the owner's home tab: the review's summary and first findings; opens
// the smart assistant. Nothing without a car, when switched off remotely, or
// without a review while the assistant is not available.
class SmartAssistantCard : public tk::StatelessWidget {
public:
    explicit SmartAssistantCard(tk::Key key = "smart-card") : tk::StatelessWidget(std::move(key)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
};

class FindingCard : public tk::StatelessWidget {
public:
    FindingCard(AiFinding finding, int index)
        : tk::StatelessWidget(QStringLiteral("smart-finding-") + QString::number(index)), finding(std::move(finding)), index(index) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    AiFinding finding;
    int index;
};

class AiEvidence : public tk::StatelessWidget {
public:
    explicit AiEvidence(QStringList evidence) : evidence(std::move(evidence)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    QStringList evidence;
};

class AiSourceLine : public tk::StatelessWidget {
public:
    AiSourceLine(AiSource source, bool approved, tk::Key key = {})
        : tk::StatelessWidget(std::move(key)), source(source), approved(approved) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    AiSource source;
    bool approved;
};

// "Did it help?" with a yes and a no chip; the stored vote is shown selected.
class AiVote : public tk::StatefulWidget {
public:
    explicit AiVote(qint64 caseId) : tk::StatefulWidget(QStringLiteral("ai-vote-") + QString::number(caseId)), caseId(caseId) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    qint64 caseId;
};

// The bar under a question-and-answer page: the question field, an optional
// voice button and the send arrow, with notes above them. A null `onSend`
// greys the arrow out.
struct QuestionBarArgs {
    std::shared_ptr<tk::TextEditingController> controller;
    QString hint;
    QString sendTooltip;
    bool enabled = true;
    int maxLines = 1;
    int minLines = 0;  // as the text field's
    std::vector<tk::FormatterPtr> inputFormatters;
    std::function<void(const QString&)> onSubmitted;
    tk::VoidCallback onSend;
    std::vector<tk::WidgetPtr> above;  // notes over the field
    tk::WidgetPtr voice;               // beside the arrow when speech is there
    QString fieldKey;
    QString sendKey;
};
tk::WidgetPtr questionBar(tk::BuildContext& context, QuestionBarArgs args);

// What is sent and to whom; "I agree" stores the consent, then runs `onDone`.
class AiConsentPage : public tk::StatefulWidget {
public:
    explicit AiConsentPage(std::function<void()> onDone, tk::Key key = "ai-consent-page")
        : tk::StatefulWidget(std::move(key)), onDone(std::move(onDone)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    std::function<void()> onDone;
};

}  // namespace mer
