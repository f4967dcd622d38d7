#include "lib/ui/papers/ideas_screen.h"

#include "lib/controller/facades/account_facade.h"
#include "lib/core/notices/usage_meter.h"
#include "lib/core/records/vehicle_facts.h"
#include "lib/core/service/api_errors.h"
#include "lib/l10n/app_localizations.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/papers/paper_pieces.h"
#include "toolkit/controls.h"
#include "toolkit/controls/choice.h"
#include "toolkit/scaffold.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"

#include <algorithm>
#include <functional>

namespace mer {
namespace ideas_page {

class IdeasState : public tk::State<IdeasScreen> {
public:
    void initState() override {
        addPostFrameCallback([this] {
            if (mounted()) run(load());
        });
    }
    void didChangeDependencies() override {
        usageOpen(usage_, &AppScope::read<AccountFacade>(context()).usage(), QStringLiteral("owner.ideas"));
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const bool canSend = !busy_ && text_->text().trimmed().size() >= 5;
        std::vector<tk::WidgetPtr> items{
            tk::TextField({.controller = text_,
                           .decoration = {.hintText = l.ideaHint()},
                           .keyboardType = tk::TextInputType::multiline,
                           .maxLines = 4, .minLines = 2,
                           .maxLength = 300,
                           .onChanged = [this](const QString&) { setState([&] { note_.reset(); }); },
                           .key = QStringLiteral("idea-text")}),
            tk::Row({.spacing = 12,
                     .children = {tk::Expanded(note_ ? tk::WidgetPtr(tk::Text(*note_, {.style = text.bodySmall, .key = QStringLiteral("idea-note")}))
                                                     : tk::WidgetPtr(tk::SizedBox({}))),
                                  tk::FilledButton({.onPressed = canSend ? [this] { send(); } : tk::VoidCallback(),
                                                    .child = tk::Text(l.ideaSend()),
                                                    .key = QStringLiteral("idea-send")})}}),
        };
        if (error_) items.push_back(SectionCard({.child = tk::Text(ownerErrorText(ctx, error_)), .key = QStringLiteral("idea-error")}));
        if (!list_ && !error_) items.push_back(tk::Center(tk::CircularProgressIndicator()));
        if (list_) {
            const bool onlyPending = std::all_of(list_->items.begin(), list_->items.end(), [](const Idea& i) { return i.status == u"pending"; });
            if (onlyPending)
                items.push_back(tk::Text(l.ideaNone(), {.textAlign = tk::TextAlign::center, .key = QStringLiteral("idea-none")}));
            if (!list_->canVote && !list_->items.empty())
                items.push_back(tk::Text(l.ideaGuest(), {.style = text.bodySmall, .key = QStringLiteral("idea-guest")}));
            for (const Idea& idea : list_->items) items.push_back(ideaCard(ctx, idea));
        }
        return paperPage(l.ideaTitle(), std::move(items), 10);
    }

private:
    tk::WidgetPtr ideaCard(tk::BuildContext& ctx, const Idea& idea) {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        const QString id = QString::number(idea.id);
        std::vector<tk::WidgetPtr> lines{tk::Text(idea.text)};
        if (idea.answer) lines.push_back(tk::Text(l.ideaAnswer(*idea.answer), {.style = text.bodySmall}));
        std::vector<tk::WidgetPtr> chips;
        if (idea.status == u"pending") {
            chips.push_back(tk::ChoiceChip({.label = l.ideaWaiting(), .showCheckmark = false}));
            const qint64 ideaId = idea.id;
            chips.push_back(tk::TextButton({.onPressed = busy_ ? tk::VoidCallback() : [this, ideaId] {
                                                AccountFacade* app = &AppScope::read<AccountFacade>(context());
                                                act([app, ideaId] { return app->dropIdea(ideaId); }, std::nullopt);
                                            },
                                            .child = tk::Text(l.delete_()),
                                            .key = QStringLiteral("idea-drop-") + id}));
        } else {
            const bool open = !busy_ && list_->canVote && idea.status != u"done";
            const qint64 ideaId = idea.id;
            chips.push_back(tk::ChoiceChip({.label = l.ideaVote(fmtNumber(ctx, idea.votes)),
                                            .avatar = tk::Icon(idea.voted ? merIconFill(glyph::thumb_up) : merIcon(glyph::thumb_up), {.size = 18}),
                                            .selected = idea.voted,
                                            // A tap turns the vote over: a voted idea is un-voted.
                                            .onSelected = open ? std::function<void(bool)>([this, ideaId, yes = !idea.voted](bool) {
                                                AccountFacade* app = &AppScope::read<AccountFacade>(context());
                                                act([app, ideaId, yes] { return app->voteIdea(ideaId, yes); }, std::nullopt);
                                            })
                                                               : std::function<void(bool)>(),
                                            .showCheckmark = false,
                                            .key = QStringLiteral("idea-vote-") + id}));
            if (idea.status == u"planned") chips.push_back(tk::ChoiceChip({.label = l.ideaPlanned(), .selected = true, .showCheckmark = false}));
            if (idea.status == u"done") chips.push_back(tk::ChoiceChip({.label = l.ideaDone(), .selected = true, .showCheckmark = false}));
        }
        lines.push_back(tk::Wrap({.spacing = 8, .runSpacing = 8, .crossAxisAlignment = tk::CrossAxisAlignment::center, .children = std::move(chips)}));
        return SectionCard({.child = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                                 .mainAxisSize = tk::MainAxisSize::min,
                                                 .spacing = 8,
                                                 .children = std::move(lines)}),
                            .key = QStringLiteral("idea-") + id});
    }

    void send() {
        AccountFacade* app = &AppScope::read<AccountFacade>(context());
        const QString idea = text_->text().trimmed();
        act([app, idea] { return app->sendIdea(idea); }, L10nX::l(context()).ideaSent());
    }

    void act(std::function<rt::Task<void>()> action, std::optional<QString> done) { run(doAction(std::move(action), std::move(done))); }

    rt::Task<void> load() {
        AccountFacade* app = &AppScope::read<AccountFacade>(context());
        try {
            IdeaList list = co_await app->ideas();
            setState([&] {
                list_ = std::move(list);
                error_ = nullptr;
            });
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            setState([&] { error_ = failure; });
        }
    }

    // Runs a send, vote or delete, then reloads; a refusal or a lost
    // connection becomes the note, and the typed text stays.
    rt::Task<void> doAction(std::function<rt::Task<void>()> action, std::optional<QString> done) {
        const auto& l = L10nX::l(context());
        setState([this] { busy_ = true; });
        std::optional<QString> note;
        std::exception_ptr other;
        bool ok = false;
        try {
            co_await action();
            ok = true;
        } catch (const ApiException& e) {
            note = e.status() == 422 ? l.ideaTooMany() : e.message();
        } catch (const NetworkException& e) {
            note = ownerErrorText(context(), e);
        } catch (...) {
            other = std::current_exception();
        }
        if (ok) {
            if (done) {
                text_->setText(QString());
                note = done;
            }
            co_await load();
        }
        setState([&] {
            busy_ = false;
            if (note) note_ = note;
        });
        if (other) std::rethrow_exception(other);
    }

    std::shared_ptr<tk::TextEditingController> text_ = std::make_shared<tk::TextEditingController>();
    std::optional<IdeaList> list_;
    std::exception_ptr error_;
    std::optional<QString> note_;
    bool busy_ = false;
    UsageSlot usage_;
};

}  // namespace ideas_page

std::unique_ptr<tk::StateBase> IdeasScreen::createState() const { return std::make_unique<ideas_page::IdeasState>(); }

}  // namespace mer
