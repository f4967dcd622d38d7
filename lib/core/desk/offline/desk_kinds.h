#pragma once
// The kinds of desk write that may wait for the connection: each with its
// method and the form of its path. A typed desk call names its kind when it
// hands its write to the desk layer; a stored write carries its kind.
#include <QString>
#include <QStringView>
#include <vector>

namespace mer {

// The names of the kinds, as the typed calls give them and the queue stores them.
namespace desk_kind {
inline constexpr QStringView jobTake = u"job.take";
inline constexpr QStringView jobNotes = u"job.notes";
inline constexpr QStringView jobDetails = u"job.details";
inline constexpr QStringView jobCustomer = u"job.customer";
inline constexpr QStringView jobLine = u"job.line";
inline constexpr QStringView jobReline = u"job.reline";
inline constexpr QStringView jobDropLine = u"job.dropline";
inline constexpr QStringView jobAsk = u"job.ask";
inline constexpr QStringView jobReminded = u"job.reminded";
inline constexpr QStringView jobStatus = u"job.status";
inline constexpr QStringView docDiscount = u"doc.discount";
inline constexpr QStringView docPay = u"doc.pay";
inline constexpr QStringView docCancel = u"doc.cancel";
inline constexpr QStringView sale = u"sale";
inline constexpr QStringView contactNew = u"contact.new";
inline constexpr QStringView contactEdit = u"contact.edit";
inline constexpr QStringView contactPay = u"contact.pay";
inline constexpr QStringView tillWrite = u"till.write";
inline constexpr QStringView tillClose = u"till.close";
inline constexpr QStringView tillVoid = u"till.void";
inline constexpr QStringView itemNew = u"item.new";
inline constexpr QStringView itemEdit = u"item.edit";
inline constexpr QStringView itemCount = u"item.count";
inline constexpr QStringView stockCount = u"stock.count";
inline constexpr QStringView purchase = u"purchase";
inline constexpr QStringView dueReminded = u"due.reminded";
}  // namespace desk_kind

struct DeskKindFlags {
    bool creates = false;  // makes a record whose server id comes back as "id"
    bool edits = false;    // changes fields of a record (the body carries "seen")
    bool keyed = false;    // adds a row inside a record
};

class DeskKind {
public:
    // `form` is a path whose "{id}" segments stand for a whole number,
    // negative for a temporary id ("/shop/jobs/{id}/notes").
    DeskKind(QString method, QString form, QString name, DeskKindFlags flags = {});

    const QString& method() const { return method_; }
    const QString& form() const { return form_; }
    const QString& name() const { return name_; }
    bool creates() const { return flags_.creates; }
    bool edits() const { return flags_.edits; }
    bool keyed() const { return flags_.keyed; }
    // The method is this kind's (exactly) and the path has its form (no query).
    bool fits(QStringView method, QStringView path) const;

private:
    QString method_;
    QString form_;
    QString name_;
    DeskKindFlags flags_;
};

// The 26 kinds, in table order; built once.
const std::vector<DeskKind>& deskKinds();
// The kind of the name; nullptr when there is none.
const DeskKind* deskKind(QStringView name);
// A queued write of the kind may be changed here while it waits: a job line
// (changed or dropped in place) or a write that shows as a till entry
// (voided in place).
bool deskChangedHere(QStringView kind);

}  // namespace mer
