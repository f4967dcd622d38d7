#pragma once
// The camera drivers, one per camera family, and the JSON-stream reader of
// the socket camera.
#include "lib/core/dashcam/dc_link.h"
#include "runtime/json.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <map>
#include <vector>

namespace mer {

class NovatekDriver final : public DashCamDriver {
public:
    QString id() const override { return QStringLiteral("novatek"); }
    QString label() const override { return QStringLiteral("Novatek \u00b7 Viofo \u00b7 Yi Dash Cam"); }
    QString defaultAddress() const override { return QStringLiteral("192.168.1.254"); }
    DcTrust trust() const override { return DcTrust::documented; }
    rt::Task<DcProbe> probe(DcLinkPtr link) const override;
    rt::Task<QList<DashClip>> list(DcLinkPtr link, bool mayPause) const override;
    rt::Task<DcBody> fetch(DcLinkPtr link, DashClip clip, qint64 from) const override;
    rt::Task<void> done(DcLinkPtr link) const override;
    static QList<DashClip> parse(const QString& xml);
    static QString downloadPath(const QString& cameraPath);
};

class HisnetDriver final : public DashCamDriver {
public:
    QString id() const override { return QStringLiteral("hisnet"); }
    QString label() const override { return QStringLiteral("HiSilicon \u00b7 Wolfbox \u00b7 myTVS \u00b7 LAMAX"); }
    QString defaultAddress() const override { return QStringLiteral("192.168.0.1"); }
    DcTrust trust() const override { return DcTrust::documented; }
    bool pausesRecording() const override { return true; }
    rt::Task<DcProbe> probe(DcLinkPtr link) const override;
    rt::Task<QList<DashClip>> list(DcLinkPtr link, bool mayPause) const override;
    rt::Task<DcBody> fetch(DcLinkPtr link, DashClip clip, qint64 from) const override;
    rt::Task<void> done(DcLinkPtr link) const override;
};

class DdpaiDriver final : public DashCamDriver {
public:
    // The camera's built-in login, a setting with its factory value.
    static QString user;
    static QString password;
    QString id() const override { return QStringLiteral("ddpai"); }
    QString label() const override { return QStringLiteral("DDPAI"); }
    QString defaultAddress() const override { return QStringLiteral("193.168.0.1"); }
    DcTrust trust() const override { return DcTrust::community; }
    rt::Task<DcProbe> probe(DcLinkPtr link) const override;
    rt::Task<QList<DashClip>> list(DcLinkPtr link, bool mayPause) const override;
    rt::Task<DcBody> fetch(DcLinkPtr link, DashClip clip, qint64 from) const override;
    static std::optional<rt::Json> data(const QString& text);
    static std::optional<rt::Instant> wall(const rt::Json& value);
};

class AitDriver final : public DashCamDriver {
public:
    QString id() const override { return QStringLiteral("ait"); }
    QString label() const override { return QStringLiteral("AIT / MStar \u00b7 70mai 1S \u00b7 Mio"); }
    QString defaultAddress() const override { return QStringLiteral("192.72.1.1"); }
    DcTrust trust() const override { return DcTrust::community; }
    rt::Task<DcProbe> probe(DcLinkPtr link) const override;
    rt::Task<QList<DashClip>> list(DcLinkPtr link, bool mayPause) const override;
    rt::Task<DcBody> fetch(DcLinkPtr link, DashClip clip, qint64 from) const override;
};

class BlackvueDriver final : public DashCamDriver {
public:
    QString id() const override { return QStringLiteral("blackvue"); }
    QString label() const override { return QStringLiteral("BlackVue"); }
    QString defaultAddress() const override { return QStringLiteral("10.99.77.1"); }
    DcTrust trust() const override { return DcTrust::community; }
    rt::Task<DcProbe> probe(DcLinkPtr link) const override;
    rt::Task<QList<DashClip>> list(DcLinkPtr link, bool mayPause) const override;
    rt::Task<DcBody> fetch(DcLinkPtr link, DashClip clip, qint64 from) const override;
};

// Cuts a stream of JSON objects written back to back into whole objects.
class JsonRun {
public:
    // The objects this text completes, in order. Keeps at most kMax buffered
    // characters: a longer object is dropped.
    static constexpr int kMax = 8 * 1024 * 1024;
    std::vector<rt::Json> add(const QString& text);

private:
    QString buffer_;
    int depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    bool overflow_ = false;
};

class AmbarellaDriver final : public DashCamDriver {
public:
    QString id() const override { return QStringLiteral("ambarella"); }
    QString label() const override { return QStringLiteral("Ambarella (TCP 7878)"); }
    QString defaultAddress() const override { return QStringLiteral("192.168.42.1"); }
    DcTrust trust() const override { return DcTrust::thin; }
    rt::Task<DcProbe> probe(DcLinkPtr link) const override;
    rt::Task<QList<DashClip>> list(DcLinkPtr link, bool mayPause) const override;
    rt::Task<DcBody> fetch(DcLinkPtr link, DashClip clip, qint64 from) const override;
};

class WebFolderDriver final : public DashCamDriver {
public:
    QString id() const override { return QStringLiteral("folder"); }
    QString label() const override { return QStringLiteral("HTTP"); }
    QString defaultAddress() const override { return QString(); }
    DcTrust trust() const override { return DcTrust::thin; }
    rt::Task<DcProbe> probe(DcLinkPtr link) const override;
    rt::Task<QList<DashClip>> list(DcLinkPtr link, bool mayPause) const override;
    rt::Task<DcBody> fetch(DcLinkPtr link, DashClip clip, qint64 from) const override;
    static QList<QUrl> linksOf(const QUrl& page, const QString& html, const QString& prefix);
    static QUrl root(const QUrl& base);
};

}  // namespace mer
