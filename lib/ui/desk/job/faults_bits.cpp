/*
 * Turns fault data into the chips and localized words that the guide's widgets show. Sources,
 * states and results arrive as plain strings; each mapping compares them in turn and ends in a
 * fallback, so an unfamiliar value still gives a defined result. Nothing is kept between calls,
 * and deskFaults builds its calls object anew from the context it is given.
 */
#include "lib/ui/desk/job/faults_bits.h"

#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"

#include <QStringList>
#include <algorithm>

namespace mer {

// The flags are tested in a fixed order: now beats back, and back beats noLater. `when` replaces
// the text only in the back case, so it is ignored if now is set as well.
tk::WidgetPtr fgBackChip(tk::BuildContext& context, FgBackChipArgs a) {
    const auto& l = L10nX::l(context);
    if (a.now) return TagChip({.label = l.fgBackNow(), .icon = merIcon(glyph::refresh), .selected = true, .key = a.key});
    if (a.back) return TagChip({.label = a.when.value_or(l.fgBack()), .icon = merIcon(glyph::refresh), .selected = true, .key = a.key});
    if (a.noLater) return TagChip({.label = l.fgNoLater(), .icon = std::nullopt, .selected = false, .key = a.key});
    return TagChip({.label = l.fgNotBack(), .icon = merIcon(glyph::check), .selected = false, .key = a.key});
}

QString fgEarlierLine(tk::BuildContext& context, const FaultEarlier& code) {
    QStringList out;
    // Five visits give n = 3, one gives 1, and none leaves the list empty, so the result is an
    // empty string.
    const std::size_t n = std::min<std::size_t>(3, code.seen.size());
    for (std::size_t i = 0; i < n; ++i) out << fmtDay(context, code.seen[i].date) + QStringLiteral(" (") + ltrIsolate(code.seen[i].no) + u')';
    return out.join(QStringLiteral(" · "));
}

QString fgSourceText(const AppLocalizations& l, const FaultCode& code) {
    if (code.source == u"reviewed") return l.fgSrcReviewed();
    if (code.source == u"draft") return l.fgSrcDraft();
    if (code.source == u"ai") return code.aiApproved ? l.fgSrcAiApproved() : l.fgSrcAi();
    return l.fgSrcNone();
}

// An absent state equals none of the literals and so ends in nullopt too.
std::optional<QString> fgAiText(const AppLocalizations& l, const std::optional<QString>& state) {
    if (state == u"can_ask") return l.fgAiCanAsk();
    if (state == u"waiting") return l.fgAiWaiting();
    if (state == u"unknown") return l.fgAiUnknown();
    if (state == u"needs_make") return l.fgAiNeedsMake();
    return std::nullopt;
}

QString fgSeenWord(const AppLocalizations& l, const QString& word) {
    if (word == u"tool_report") return l.fgSeenReport();
    if (word == u"phone_adapter") return l.fgSeenAdapter();
    if (word == u"typed") return l.fgSeenTyped();
    return l.fgOnJob();
}

QString fgResultWord(const AppLocalizations& l, const QString& result) {
    if (result == u"ok") return l.fgOk();
    if (result == u"fault") return l.fgFault();
    return l.fgSkipped();
}

DeskFaultsCalls deskFaults(tk::BuildContext& context) { return DeskFaultsCalls(deskCalls(context)); }

}  // namespace mer
