/*
 * Shows documents on pages of their own and hands finished PDFs to the share service.
 * openAttachment pushes a page whose state starts one download and stores either the bytes or the
 * error; its build picks the content from those two fields alone. PdfViewScreen gets its bytes
 * ready-made and shares them from its bar. sharePdfFrom needs no page: it awaits the bytes, checks
 * that sharing is still wanted and turns service and connection failures into false.
 */
#include "lib/ui/kit/viewers.h"

#include "lib/controller/facades/app_basics.h"
#include "lib/core/service/api_client.h"
#include "lib/core/service/api_errors.h"
#include "lib/ui/app/app_scope.h"
#include "lib/ui/kit/controls.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "lib/ui/kit/glyphs.h"
#include "lib/ui/kit/screen_work.h"
#include "toolkit/controls.h"
#include "toolkit/pictures/pictures.h"
#include "toolkit/platform/services.h"
#include "toolkit/scaffold.h"

#include <utility>

namespace mer {
namespace {

// The file behind the attachment's private link.
rt::Task<QByteArray> fetchAttachment(AppBasics* app, AttachmentLink link, QString vehicleId, QString attachmentId) {
    // An empty std::function would throw std::bad_function_call when called. Throwing an
    // ApiException instead sends a missing link down the same error path as a refusal by the
    // service. The strings and the link are taken by value because they must outlive the
    // suspensions; app is a plain pointer and has to stay valid until the download ends.
    if (!link) throw ApiException(404, QStringLiteral("not_found"), QStringLiteral("no attachment link"));
    const QString url = co_await link(vehicleId, attachmentId);
    co_return co_await app->downloadFile(url);
}

// While neither field is set the page is loading; the download then fills in exactly one of them.
class ViewerState : public tk::State<AttachmentViewerScreen> {
public:
    void initState() override {
        const auto& a = widget().args;
        AppBasics& app = AppScope::read<AppBasics>(context());
        // Started once per state, so a rebuild shows the stored result without asking for a new
        // link.
        run<QByteArray>(fetchAttachment(&app, a.link, a.vehicleId, a.attachmentId),
                        [this](QByteArray bytes) { setState([&] { bytes_ = std::move(bytes); }); },
                        [this](std::exception_ptr e) { setState([&] { error_ = std::move(e); }); });
    }

    tk::WidgetPtr build(tk::BuildContext& ctx) override {
        const auto& l = L10nX::l(ctx);
        const auto& text = tk::Theme::of(ctx).textTheme;
        QString note = l.impLinkExpires();
        // The page number goes only into this note; the PDF view below is not given it.
        if (widget().args.page) note += QLatin1Char(' ') + l.impDocPosition(ltrIsolate(QString::number(*widget().args.page)));

        tk::WidgetPtr content;
        if (error_) {
            content = tk::Center(tk::Padding({.padding = tk::EdgeInsets::all(24),
                                              .child = tk::Text(ownerErrorText(ctx, error_), {.textAlign = tk::TextAlign::center,
                                                                                                .key = QStringLiteral("attachment-error")})}));
        } else if (!bytes_) {
            content = tk::Center(tk::CircularProgressIndicator());
        } else if (isPdf(*bytes_)) {
            // The leading bytes decide what the file is, and they are tested before any picture
            // decoding is tried.
            content = tk::PdfView(*bytes_, {.key = QStringLiteral("attachment-pdf")});
        } else if (auto image = tk::decodeAtWidth(*bytes_, std::nullopt)) {
            content = tk::Center(tk::ZoomView(std::move(image), {.maxScale = 6, .key = QStringLiteral("attachment-image")}));
        } else {
            // The download worked, but the bytes are neither a PDF nor a picture that can be
            // decoded. The separate key tells this case from a failed download.
            content = tk::Center(tk::Text(l.errServer(), {.key = QStringLiteral("attachment-broken")}));
        }

        return tk::Scaffold(
            {.appBar = tk::AppBar({.title = tk::Text(l.impViewerTitle())}),
             .body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch,
                                 .children = {
                                     tk::Padding({.padding = tk::EdgeInsets{.left = 16, .right = 16, .bottom = 8},
                                                  .child = tk::Row({.crossAxisAlignment = tk::CrossAxisAlignment::start,
                                                                    .spacing = 8,
                                                                    .children = {tk::Icon(merIcon(glyph::lock), {.size = 18}),
                                                                                 tk::Expanded(tk::Text(note, {.style = text.bodySmall,
                                                                                                              .key = QStringLiteral("attachment-note")}))}})}),
                                     tk::Expanded(content),
                                 }})});
    }

private:
    std::optional<QByteArray> bytes_;
    std::exception_ptr error_;
};

}  // namespace

bool isPdf(const QByteArray& bytes) { return bytes.size() > 4 && bytes.startsWith("%PDF"); }

rt::Task<void> openAttachment(tk::BuildContext& context, QString vehicleId, QString attachmentId, std::optional<int> page,
                              AttachmentLink link) {
    // The context is needed only for this push; the body does not touch it once it has suspended,
    // when the calling page may be gone.
    auto shown = tk::Navigator::push(context, tk::pageRoute(AttachmentViewerScreen({.vehicleId = std::move(vehicleId),
                                                                                    .attachmentId = std::move(attachmentId),
                                                                                    .page = page,
                                                                                    .link = std::move(link)})));
    co_await std::move(shown);
}

QString passportFileName(const QString& name) { return QStringLiteral("Mervane-passport-") + name + QStringLiteral(".pdf"); }

// The function `making` is held by value in the coroutine frame, so whatever it captured stays
// alive while its task is awaited.
rt::Task<bool> sharePdfFrom(std::shared_ptr<tk::ShareService> share, QString name, std::function<rt::Task<QByteArray>()> making,
                            std::optional<rt::LiveToken> onlyWhile) {
    // Making and sharing are both inside the try, so a service or connection failure in either one
    // gives false.
    try {
        const QByteArray pdf = co_await making();
        // The token is tested after the wait, since the page can close while the PDF is being
        // made. Without a share service, or with a dead token, nothing is shared and the answer is
        // still true: the caller has no failure to report.
        if (share && (!onlyWhile || onlyWhile->alive())) {
            co_await share->shareFile(std::move(name), pdf, QStringLiteral("application/pdf"));
        }
    } catch (const NetworkException&) {
        co_return false;
    } catch (const ApiException&) {
        co_return false;
    }
    co_return true;
}

tk::WidgetPtr PdfViewScreen::build(tk::BuildContext& context) const {
    const auto& l = L10nX::l(context);
    const auto share = tk::PlatformScope::of(context).share;
    const QByteArray bytes = args.bytes;
    const QString file = passportFileName(args.name);
    return tk::Scaffold(
        {.appBar = tk::AppBar({.title = tk::Text(l.ppPdfTitle()),
                               .actions = {tk::IconButton({.icon = tk::Icon(merIcon(glyph::share)),
                                                           .onPressed = [ref = context.ref(), share, bytes, file] {
                                                               // The inner lambda captures nothing and takes its
                                                               // values as parameters, which are copied into the
                                                               // coroutine frame. Captures would live in the
                                                               // temporary lambda object and be gone once the task
                                                               // had suspended. The tap comes long after build,
                                                               // hence the stored ref in place of the context.
                                                               // Without a share service the button does nothing.
                                                               if (share) runWhileMounted(ref, [&] { return [](std::shared_ptr<tk::ShareService> s, QString name, QByteArray b) -> rt::Task<void> {
                                                                   auto sent = s->shareFile(std::move(name), std::move(b), QStringLiteral("application/pdf"));
                                                                   co_await std::move(sent);
                                                               }(share, file, bytes); });
                                                           },
                                                           .tooltip = l.ppShare(),
                                                           .key = QStringLiteral("pdf-share")})}}),
         .body = tk::PdfView(bytes, {.key = QStringLiteral("pdf-preview")})});
}

std::unique_ptr<tk::StateBase> AttachmentViewerScreen::createState() const { return std::make_unique<ViewerState>(); }

}  // namespace mer
