#pragma once
// The plain pages the benchmarks hold the program's pages against: plain
// texts in a lazy list, and the rows of an answer of the service asked
// through the controller's own client.
#include "lib/controller/app_controller.h"
#include "lib/ui/app/app_scope.h"
#include "toolkit/tk.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mer::bench {

// `count` plain texts in a lazy list, under a button keyed "plain-more" and
// a field; the first row is keyed "plain-ready".
inline tk::WidgetPtr plainRows(int count, std::function<QString(int)> text, std::function<void()> more = {},
                        std::shared_ptr<tk::TextEditingController> field = nullptr) {
    std::vector<tk::WidgetPtr> top;
    if (field) top.push_back(tk::TextField({.controller = field}));
    if (more) top.push_back(tk::TextButton({.onPressed = std::move(more), .child = tk::Text("more"), .key = "plain-more"}));
    top.push_back(tk::Expanded(tk::ListView::builder({.itemCount = count,
                                                      .itemBuilder = [text = std::move(text)](tk::BuildContext&, int i) -> tk::WidgetPtr {
                                                          return tk::Text(text(i), {.key = i == 0 ? tk::Key("plain-ready") : tk::Key()});
                                                      },
                                                      .measureRows = true})));
    return tk::Scaffold({.body = tk::Column({.crossAxisAlignment = tk::CrossAxisAlignment::stretch, .children = std::move(top)})});
}

// The rows of an answer of the service: GET `path`, each element of the
// list at `rows` (a JSON pointer) a row of its `name`; "plain-more" asks
// `morePath` for the next page and adds the rows at `moreRows`.
struct PlainAnswerArgs {
    QString path;
    std::string rows, name;
    QString morePath;
    std::string moreRows = "/data";
};
class PlainAnswer : public tk::StatefulWidget {
public:
    explicit PlainAnswer(PlainAnswerArgs a) : tk::StatefulWidget(tk::Key()), args(std::move(a)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    PlainAnswerArgs args;
};

class PlainAnswerState : public tk::State<PlainAnswer> {
public:
    void initState() override {
        addPostFrameCallback([this] { run(fetch(widget().args.path, widget().args.rows)); });
    }
    tk::WidgetPtr build(tk::BuildContext&) override {
        if (!loaded_) return tk::Scaffold({.body = tk::Center(tk::CircularProgressIndicator())});
        std::function<void()> more;
        if (!widget().args.morePath.isEmpty()) more = [this] { run(fetch(widget().args.morePath + QString::number(++page_), widget().args.moreRows)); };
        return plainRows(int(names_.size()), [this](int i) { return names_[std::size_t(i)]; }, more);
    }

private:
    rt::Task<void> fetch(QString path, std::string rows) {
        auto alive = token();
        // The plain page asks the service as the controller's own client does.
        auto& app = static_cast<mer::AppController&>(mer::AppScope::read<mer::AppFacade>(context()));
        auto call = app.api().call("GET", path);
        const rt::Json answer = co_await std::move(call);
        if (!alive) co_return;
        const std::string name = widget().args.name;
        const rt::Json::json_pointer at(rows);
        setState([&] {
            loaded_ = true;
            if (answer.contains(at))
                for (const rt::Json& row : answer.at(at))
                    if (row.is_object() && row.contains(name)) names_.push_back(rt::toQString(row[name].dump()));
        });
    }
    bool loaded_ = false;
    int page_ = 0;
    std::vector<QString> names_;
};

inline std::unique_ptr<tk::StateBase> PlainAnswer::createState() const { return std::make_unique<PlainAnswerState>(); }

}  // namespace mer::bench
