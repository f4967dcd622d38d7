#include "runtime/http_client.h"

#include "runtime/net.h"

#include <QRandomGenerator>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace rt {

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

QByteArray HttpStream::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

namespace http_client_impl {

// A body that is already whole: given as one chunk.
class WholeBody final : public HttpBodyStream {
public:
    explicit WholeBody(QByteArray bytes) : bytes_(std::move(bytes)) {}
    Task<std::optional<QByteArray>> next() override {
        if (cancelled_) throw HttpFailure(QStringLiteral("cancelled"));
        if (given_ || bytes_.isEmpty()) co_return std::nullopt;
        given_ = true;
        co_return std::optional<QByteArray>(std::move(bytes_));
    }
    void cancel() override { cancelled_ = true; }

private:
    QByteArray bytes_;
    bool given_ = false;
    bool cancelled_ = false;
};


// A character allowed in a multipart boundary.
bool boundaryChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("'()+_,-./:=?").contains(c);
}

bool boundaryOccurs(const QList<MultipartPart>& parts, const QByteArray& boundary) {
    const QByteArray marker = "--" + boundary;
    for (const MultipartPart& p : parts)
        if (p.data.contains(marker)) return true;
    return false;
}

// A quote would end the quoted value, a backslash would quote the character
// after it (the closing quote too) for a reader of quoted strings, and a
// line break would end the header line; no other control character (NUL,
// tab, escape, DEL, ...) has a place in a header either. Each is sent
// percent-encoded, as browsers send quotes and line breaks.
QByteArray escapeFormValue(const QByteArray& v) {
    QByteArray out;
    out.reserve(v.size());
    for (char c : v) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || u < 0x20 || u == 0x7F) {
            out += '%';
            out += QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray withoutLineBreaks(QByteArray v) {
    v.replace('\r', ' ').replace('\n', ' ');
    return v.trimmed();
}

}  // namespace http_client_impl

std::pair<QByteArray, QByteArray> buildMultipart(const QList<MultipartPart>& parts, const QByteArray& boundaryIn) {
    namespace impl = http_client_impl;
    QByteArray boundary = boundaryIn;
    if (boundary.isEmpty()) {
        do {
            boundary = "mervane-boundary-";
            for (int i = 0; i < 4; ++i)
                boundary += QByteArray::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
        } while (impl::boundaryOccurs(parts, boundary));
    } else {
        if (boundary.size() > 70 || boundary.endsWith(' ') ||
            !std::all_of(boundary.begin(), boundary.end(), impl::boundaryChar))
            throw std::invalid_argument("malformed multipart boundary");
        if (impl::boundaryOccurs(parts, boundary)) throw std::invalid_argument("multipart boundary occurs in a part");
    }

    QByteArray body;
    qsizetype size = 0;
    for (const MultipartPart& p : parts) size += p.data.size() + p.name.size() + p.filename.size() + 160;
    body.reserve(size);
    for (const MultipartPart& p : parts) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + impl::escapeFormValue(p.name) + '"';
        if (!p.filename.isEmpty()) body += "; filename=\"" + impl::escapeFormValue(p.filename) + '"';
        body += "\r\n";
        QByteArray type = impl::withoutLineBreaks(p.contentType);
        if (type.isEmpty() && !p.filename.isEmpty()) type = "application/octet-stream";
        if (!type.isEmpty()) body += "Content-Type: " + type + "\r\n";
        body += "\r\n";
        body += p.data;
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return {"multipart/form-data; boundary=" + boundary, body};
}

Task<HttpStream> HttpClient::open(HttpRequest request) {
    request.followRedirects = false;
    HttpResponse response = co_await send(std::move(request));
    HttpStream stream;
    stream.status = response.status;
    stream.headers = std::move(response.headers);
    stream.body = std::make_shared<http_client_impl::WholeBody>(std::move(response.body));
    co_return stream;
}

namespace http_client_impl {

// The Qt client is made at its first request: the network module, and the
// network stack's libraries with it, load then, not with the program.
class ModuleHttpClient final : public HttpClient {
public:
    explicit ModuleHttpClient(Clock& clock) : clock_(clock) {}
    Task<HttpResponse> send(HttpRequest request) override { return real().send(std::move(request)); }
    Task<HttpStream> open(HttpRequest request) override { return real().open(std::move(request)); }

private:
    HttpClient& real() {
        if (!real_) real_ = net::httpClient(clock_);
        return *real_;
    }
    Clock& clock_;
    std::unique_ptr<HttpClient> real_;
};

}  // namespace http_client_impl

std::unique_ptr<HttpClient> makeQtHttpClient(Clock& clock) {
    return std::make_unique<http_client_impl::ModuleHttpClient>(clock);
}

}  // namespace rt
