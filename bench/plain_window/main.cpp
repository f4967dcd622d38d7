// The baseline of the real-window benchmarks (bench/real_window): a plain Qt
// window the size of the program's first window that does, on a click
// anywhere in it (or a key), what a step of a scenario does in the program,
// the plain way:
//  - by default: shows a new page of MER_PLAIN_TEXTS (40) plain texts;
//  - MER_PLAIN_FETCH=<url>: asks the loopback service (GET, or POST with the
//    body MER_PLAIN_BODY) and, answered, shows the rows at MER_PLAIN_ROWS (a
//    JSON pointer into the answer), one text each (its member
//    MER_PLAIN_FIELD), in a list view; the answer is decoded on a worker
//    thread, as the program reads a long answer. Without MER_PLAIN_ROWS it
//    shows the page of texts once answered;
//  - MER_PLAIN_STORE=<SQLite file> and MER_PLAIN_KEY=<key>: the same rows
//    read from the value kept under that key in the program's key-value
//    table (on a worker thread, as the program reads a car's log);
//  - MER_PLAIN_NAMES=<file>: a text field (with the focus) over a list of the
//    file's lines; a key typed filters them (the lines holding the text, in
//    any case);
//  - MER_PLAIN_SWITCH=<n>,<m>: two pages of plain texts that scroll, the
//    first (n texts) shown and the second (m texts) kept behind it, as the
//    program keeps its other tabs; the first click gives every text of both
//    pages its Arabic and turns the window right to left (a language
//    switch), the next one shows the second page.
// Once a step's change is made it prints "key plain-ready 0 0 <w> <h>", as
// the program's key report (MERVANE_KEY_REPORT) does.
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QWidget>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

QString env(const char* name) { return qEnvironmentVariable(name); }

// The member at `pointer` ("/a/0/b") of `doc`.
QJsonValue at(const QJsonDocument& doc, const QString& pointer) {
    QJsonValue v = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    for (const QString& part : pointer.split(u'/', Qt::SkipEmptyParts)) {
        bool index = false;
        const int i = part.toInt(&index);
        v = index && v.isArray() ? v.toArray().at(i) : v.toObject().value(part);
    }
    return v;
}

// One text per row of `bytes` (a JSON document): the member `field` of each
// element of the list at `pointer`.
QStringList rowsOf(const QByteArray& bytes, const QString& pointer, const QString& field) {
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    QStringList out;
    for (const QJsonValue& row : at(doc, pointer).toArray()) {
        const QJsonValue v = row.toObject().value(field);
        out.push_back(v.isString() ? v.toString() : QString::number(v.toDouble(), 'g', 15));
    }
    return out;
}

QByteArray storedValue(const QString& file, const QString& key) {
    sqlite3* db = nullptr;
    QByteArray out;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr) == SQLITE_OK) {
            const QByteArray k = key.toUtf8();
            sqlite3_bind_text(s, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW)
                out = QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

class Window : public QWidget {
public:
    Window() {
        layout_ = new QVBoxLayout(this);
        if (const QString names = env("MER_PLAIN_NAMES"); !names.isEmpty()) {
            QFile f(names);
            if (f.open(QIODevice::ReadOnly)) all_ = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
            field_ = new QLineEdit(this);
            layout_->addWidget(field_);
            showRows(all_, false);
            QObject::connect(field_, &QLineEdit::textEdited, this, [this](const QString& q) {
                QStringList shown;
                for (const QString& n : all_)
                    if (n.contains(q, Qt::CaseInsensitive)) shown.push_back(n);
                showRows(shown, true);
            });
            field_->setFocus();
        } else if (const QStringList pages = env("MER_PLAIN_SWITCH").split(u','); pages.size() == 2) {
            pages_ = new QStackedLayout;
            layout_->addLayout(pages_);
            for (const QString& count : pages) {
                auto* page = new QWidget;
                auto* texts = new QVBoxLayout(page);
                for (int i = 0; i < count.toInt(); ++i) {
                    labels_.push_back(new QLabel(QStringLiteral("Line %1 of a plain page").arg(i), page));
                    texts->addWidget(labels_.back());
                }
                auto* scroll = new QScrollArea;
                scroll->setWidgetResizable(true);
                scroll->setWidget(page);
                pages_->addWidget(scroll);
            }
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent*) override { step(); }
    void keyPressEvent(QKeyEvent*) override { step(); }

private:
    void ready() {
        std::printf("key plain-ready 0 0 %d %d\n", width(), height());
        std::fflush(stdout);
    }
    void clear() {
        while (QLayoutItem* it = layout_->takeAt(field_ ? 1 : 0)) {
            delete it->widget();
            delete it;
        }
    }
    void showTexts() {
        clear();
        const int count = env("MER_PLAIN_TEXTS").isEmpty() ? 40 : env("MER_PLAIN_TEXTS").toInt();
        for (int i = 0; i < count; ++i) layout_->addWidget(new QLabel(QStringLiteral("Line %1 of a plain page").arg(i), this));
        ready();
    }
    void showRows(const QStringList& rows, bool tell) {
        if (!list_) {
            clear();
            list_ = new QListView(this);
            list_->setUniformItemSizes(true);
            // A click on the list leaves the keys to the field above it.
            list_->setFocusPolicy(Qt::NoFocus);
            list_->setModel(new QStringListModel(list_));
            layout_->addWidget(list_);
        }
        static_cast<QStringListModel*>(list_->model())->setStringList(rows);
        if (tell) ready();
    }
    // Decodes `bytes` on a worker thread, then shows its rows here.
    void showAnswer(QByteArray bytes) {
        const QString pointer = env("MER_PLAIN_ROWS");
        if (pointer.isEmpty()) {
            showTexts();
            return;
        }
        QPointer<Window> self(this);
        std::thread([self, bytes = std::move(bytes), pointer] {
            auto rows = std::make_shared<QStringList>(rowsOf(bytes, pointer, env("MER_PLAIN_FIELD")));
            QMetaObject::invokeMethod(qApp, [self, rows] {
                if (self) self->showRows(*rows, true);
            });
        }).detach();
    }
    // The language switch's steps: the texts in Arabic, right to left; then
    // the page behind shown.
    void switchStep() {
        if (!switched_) {
            for (std::size_t i = 0; i < labels_.size(); ++i)
                labels_[i]->setText(QStringLiteral("السطر %1 من صفحة عادية").arg(i));
            qApp->setLayoutDirection(Qt::RightToLeft);
            switched_ = true;
        } else {
            pages_->setCurrentIndex(1);
        }
        ready();
    }
    void step() {
        if (field_) return;
        if (pages_) {
            switchStep();
            return;
        }
        if (const QString url = env("MER_PLAIN_FETCH"); !url.isEmpty()) {
            QNetworkRequest r{QUrl(url)};
            r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            const QByteArray body = env("MER_PLAIN_BODY").toUtf8();
            QNetworkReply* reply = body.isEmpty() ? net_.get(r) : net_.post(r, body);
            QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] {
                reply->deleteLater();
                showAnswer(reply->readAll());
            });
        } else if (const QString store = env("MER_PLAIN_STORE"); !store.isEmpty()) {
            QPointer<Window> self(this);
            std::thread([self, store, key = env("MER_PLAIN_KEY")] {
                auto bytes = std::make_shared<QByteArray>(storedValue(store, key));
                QMetaObject::invokeMethod(qApp, [self, bytes] {
                    if (self) self->showAnswer(std::move(*bytes));
                });
            }).detach();
        } else {
            showTexts();
        }
    }

    QVBoxLayout* layout_ = nullptr;
    QLineEdit* field_ = nullptr;
    QListView* list_ = nullptr;
    QStackedLayout* pages_ = nullptr;
    std::vector<QLabel*> labels_;
    bool switched_ = false;
    QStringList all_;
    QNetworkAccessManager net_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window w;
    w.setWindowTitle(QStringLiteral("plain"));
    w.resize(1280, 820);
    w.show();
    return app.exec();
}
