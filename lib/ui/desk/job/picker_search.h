#pragma once
// The search of the desk's picker sheets (contacts, stock items): a search
// field's text trimmed, one search at a time, the answer replacing the list,
// a failure kept as its text with the earlier list left on view.
#include "lib/core/desk/job_calls.h"
#include "lib/ui/desk/job/jobs_bits.h"
#include "lib/ui/kit/error_texts.h"
#include "lib/ui/kit/format.h"
#include "toolkit/text_field.h"
#include "toolkit/tk.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mer {

template <typename W, typename Item>
class DjPickerState : public tk::State<W> {
public:
    void initState() override { q_ = std::make_shared<tk::TextEditingController>(); }

protected:
    // The request of one search.
    virtual rt::Task<std::vector<Item>> ask(DeskJobsCalls calls, QString q) = 0;

    void search() {
        const QString q = q_->text().trimmed();
        if (q.isEmpty() || busy_) return;
        this->run(find(q));
    }

    std::shared_ptr<tk::TextEditingController> q_;
    bool busy_ = false;
    std::optional<std::vector<Item>> found_;
    std::optional<QString> error_;

private:
    rt::Task<void> find(QString q) {
        this->setState([&] {
            busy_ = true;
            error_.reset();
        });
        std::optional<std::vector<Item>> answer;
        std::optional<QString> failure;
        try {
            answer = co_await ask(deskCalls(this->context()), q);
        } catch (const std::exception& e) {
            failure = shopErrorText(L10nX::l(this->context()), e);
        }
        this->setState([&] {
            if (answer) found_ = std::move(answer);
            error_ = failure;
            busy_ = false;
        });
    }
};

}  // namespace mer
