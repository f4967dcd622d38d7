/*
 * Draws the result of explaining a fault code: a full explanation, a label saying that a text was
 * written by AI, or one sentence saying why there is nothing to show. ExplanationView fills a
 * single column from top to bottom and skips the optional parts that are empty, using section for
 * parts with a heading. It keeps two reading directions apart: the explanation's own texts follow
 * their language, while headings and fixed sentences follow the app. NoExplanationView gets its
 * sentence from noExplanationText, which maps the lookup result and the AI state to one message.
 */
#include "lib/ui/diagnosis/explanation_views.h"

#include "lib/controller/facades/diagnosis_facade.h"
#include "lib/core/catalog/catalog_sync.h"
#include "lib/core/directory/center_ranking.h"
#include "lib/core/directory/directory_repo.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/diagnosis/fault_extras.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/labels.h"
#include "lib/ui/kit/look.h"

#include <cmath>

namespace mer {
namespace {

// A heading in the small title style over its content.
tk::WidgetPtr section(tk::BuildContext& ctx, const QString& heading, tk::WidgetPtr content) {
    const auto& text = tk::Theme::of(ctx).textTheme;
    // Sets no text direction itself, so the heading takes the app's. A caller whose content is in
    // another language must wrap the content before passing it in.
    return tk::Padding({.padding = tk::EdgeInsetsDirectional{.top = 14},
                        .child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                             .children = {tk::Text(heading, {.style = text.titleSmall.merge({.fontWeight = 600})}),
                                                          tk::SizedBox({.height = 6}), std::move(content)}})});
}

// Takes its direction from the surrounding widgets. Text from the explanation therefore needs
// inOwn around it or around a parent, while the app's own words can use this as it is.
tk::WidgetPtr bodyText(tk::BuildContext& ctx, const QString& value) {
    return tk::Text(value, {.style = tk::Theme::of(ctx).textTheme.bodyMedium});
}

}  // namespace

tk::WidgetPtr AiWritten::build(tk::BuildContext& ctx) const {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    // The compact form is decided first and shows the short label whether or not the note is
    // approved. Only the full form tells approved and new texts apart.
    const QString line = args.compact ? l.codeAiShort() : args.note.approved ? l.codeAiApproved() : l.codeAiNew();
    const tk::TextStyle style = args.compact ? text.bodySmall : text.bodySmall.merge({.fontWeight = 600});
    return tk::Row({.children = {tk::Icon(merIcon(glyph::auto_awesome), {.size = args.compact ? 14.0 : 18.0, .color = MerLook::of(ctx).accent()}),
                                 tk::SizedBox({.width = 6}), tk::Flexible({.child = tk::Text(line, {.style = style})})}});
}

tk::WidgetPtr ExplanationView::build(tk::BuildContext& ctx) const {
    const auto& l = L10nX::l(ctx);
    const auto& text = tk::Theme::of(ctx).textTheme;
    const MerLook look = MerLook::of(ctx);
    const Explanation& e = args.explanation;

    std::vector<tk::WidgetPtr> col;
    std::vector<tk::WidgetPtr> chips{UrgencyChip({.urgency = e.urgency})};
    if (e.simulated) chips.push_back(SimBadge());
    // The match level chip carries a verified icon, so it is kept off AI texts, which get the
    // AiWritten label below instead. A missing level is passed on as an empty string.
    if (!e.ai)
        chips.push_back(TagChip({.label = matchLevelLabel(l, e.matchLevel.value_or(QString())), .icon = merIcon(glyph::verified)}));
    col.push_back(tk::Wrap({.spacing = 8, .runSpacing = 6, .children = std::move(chips)}));

    if (e.ai) {
        col.push_back(tk::SizedBox({.height = 8}));
        col.push_back(AiWritten({.note = *e.ai, .compact = false, .key = "ai-written"}));
    }
    const QString lang = L10nX::lang(ctx);
    // At most one notice is shown, and a language mismatch comes before a draft. With the app in
    // German and a draft text in English, the reader sees the fallback notice naming English, not
    // the draft one. An AI text never gets the draft notice, but it does get the fallback notice
    // when its language differs.
    std::optional<std::pair<char32_t, QString>> notice;
    if (e.translationStatus == u"fallback" || e.locale != lang)
        notice = {{glyph::translate, l.translationFallback(languageName(l, e.locale))}};
    else if (e.translationStatus == u"draft" && !e.ai)
        notice = {{glyph::edit, l.translationDraft()}};
    if (notice) {
        col.push_back(tk::SizedBox({.height = 8}));
        col.push_back(tk::Row({.children = {tk::Icon(merIcon(notice->first), {.size = 16, .color = look.muted()}), tk::SizedBox({.width = 6}),
                                            tk::Expanded(tk::Text(notice->second, {.style = text.bodySmall.merge({.color = look.muted()})}))}}));
    }

    // The explanation's own texts read in the direction of their language;
    // the headings are the app's and follow the app's direction.
    const tk::TextDirection own = textDirectionOf(e.locale);
    // Goes around the content of a section and not around the section itself; otherwise the
    // heading would turn with the text. Causes and steps wrap their whole column once, so bullets
    // and numbers also sit on the side where their language starts.
    auto inOwn = [own](tk::WidgetPtr child) { return tk::Directionality({.textDirection = own, .child = std::move(child)}); };
    auto ownText = [&](const QString& value) { return inOwn(bodyText(ctx, value)); };
    col.push_back(tk::SizedBox({.height = 10}));
    col.push_back(inOwn(tk::Text(e.title, {.style = text.titleLarge})));
    if (!e.meaning.isEmpty()) col.push_back(section(ctx, l.explMeaning(), ownText(e.meaning)));
    // The original wording may be in yet another language, so it gets its own direction and falls
    // back to the explanation's locale when none is recorded.
    if (e.originalText && !e.originalText->isEmpty())
        col.push_back(section(ctx, l.explOriginal(),
                              tk::Directionality({.textDirection = textDirectionOf(e.originalLocale.value_or(e.locale)),
                                                  .child = tk::Text(*e.originalText, {.style = text.bodyMedium.merge({.italic = true})})})));
    if (!e.proves.isEmpty()) col.push_back(section(ctx, l.explProves(), ownText(e.proves)));
    if (!e.causes.isEmpty()) {
        std::vector<tk::WidgetPtr> rows;
        for (const QString& cause : e.causes)
            rows.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.bottom = 4},
                                        .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::center,
                                                          .children = {tk::Icon(merIcon(glyph::fiber_manual_record), {.size = 8, .color = look.accent()}),
                                                                       tk::SizedBox({.width = 8}), tk::Expanded(bodyText(ctx, cause))}})}));
        col.push_back(section(ctx, l.explCauses(),
                              inOwn(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(rows)}))));
    }
    if (!e.steps.isEmpty()) {
        std::vector<tk::WidgetPtr> rows;
        // Numbers start at 1 for the reader: index 0 is shown as "1.".
        for (int i = 0; i < e.steps.size(); ++i)
            rows.push_back(tk::Padding({.padding = tk::EdgeInsetsDirectional{.bottom = 4},
                                        .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                          .children = {tk::Text(QString::number(i + 1) + u'.', {.style = text.bodyMedium.merge({.fontWeight = 600})}),
                                                                       tk::SizedBox({.width = 8}), tk::Expanded(bodyText(ctx, e.steps[i]))}})}));
        // The note under the steps is the app's text, so it stays outside inOwn, in the app's
        // direction, although it shares the section with the steps.
        col.push_back(section(ctx, l.explSteps(),
                              tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                          .children = {inOwn(tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(rows)})),
                                                       tk::Text(l.explStepsNote(), {.style = text.bodySmall.merge({.color = look.muted()})})}})));
    }
    // The urgency label comes from the app's translations, so it uses bodyText and not ownText.
    col.push_back(section(ctx, l.explUrgency(), bodyText(ctx, urgencyLabel(l, e.urgency))));
    // The checks run from the outside in: the AI note must exist before its drive text is looked
    // at, and that text must exist before it is tested for being empty.
    if (e.ai && e.ai->drive && !e.ai->drive->isEmpty()) col.push_back(section(ctx, l.codeAiDrive(), ownText(*e.ai->drive)));
    if (e.manual && !e.manual->isEmpty()) col.push_back(section(ctx, l.explManual(), ownText(*e.manual)));
    if (!e.technician.isEmpty()) col.push_back(section(ctx, l.explTechnician(), ownText(e.technician)));
    // A shop's view leaves out the extras but still gets the nearest centre card below.
    if (!args.forShop) col.push_back(FaultExtras({.explanation = e}));
    col.push_back(NearestCenterCard({.code = e.code, .definitionId = e.definitionId, .urgency = e.urgency}));
    // An AI text gets no source section. For other texts the title, version, link and review date
    // are tested one by one, so a partly filled source shows just what it has. Version and link
    // are forced left-to-right to stay readable in a right-to-left page.
    if (!e.ai) {
        std::vector<tk::WidgetPtr> source;
        if (e.source && e.source->title) source.push_back(bodyText(ctx, *e.source->title));
        if (e.source && e.source->version)
            source.push_back(tk::Text(l.explSourceVersion(ltrIsolate(*e.source->version)), {.style = text.bodySmall}));
        if (e.source && e.source->url) source.push_back(LtrText(*e.source->url, {.style = text.bodySmall}));
        if (e.reviewedAt) source.push_back(tk::Text(l.explReviewedAt(fmtDay(ctx, e.reviewedAt)), {.style = text.bodySmall}));
        col.push_back(section(ctx, l.explSource(), tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(source)})));
    }
    col.push_back(tk::SizedBox({.height = 12}));
    col.push_back(tk::Text(l.explDisclaimer(), {.style = text.bodySmall.merge({.color = look.muted()})}));
    return tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(col)});
}

QString noExplanationText(const AppLocalizations& l, const std::optional<QString>& result, const std::optional<QString>& aiState) {
    // The lookup result is tested before the AI state, so "ambiguous" together with "unknown"
    // gives the ambiguous sentence. An empty optional equals none of these strings; with both
    // values missing, or with a value not listed here, the text falls through to the no-reference
    // sentence.
    if (result == u"not_applicable") return l.explNotApplicable();
    if (result == u"ambiguous") return l.explAmbiguous();
    if (result == u"none") return l.explNoCodeAlert();
    if (aiState == u"needs_make") return l.codeAiNeedsMake();
    if (aiState == u"unknown") return l.codeAiUnknown();
    return l.explNoReference();
}

tk::WidgetPtr NoExplanationView::build(tk::BuildContext& ctx) const {
    const auto& l = L10nX::l(ctx);
    const QString sentence = noExplanationText(l, args.result, args.aiState);
    const MerLook look = MerLook::of(ctx);
    // Aligned to the top so that the icon stays beside the first line when the sentence wraps.
    return tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                    .children = {tk::Icon(merIcon(glyph::info), {.size = 22, .color = look.muted()}), tk::SizedBox({.width = 10}),
                                 tk::Expanded(tk::Text(sentence, {.style = tk::Theme::of(ctx).textTheme.bodyLarge, .key = "no-explanation"}))}});
}

}  // namespace mer
