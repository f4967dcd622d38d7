#pragma once
// An async builder: runs a load when it is first shown and draws what the load
// is doing (loading, the value, or the failure with a retry). A new key starts
// a new load; a result that arrives after the builder left the tree is dropped.
//
//   tk::AsyncBuilder<Case>({.load = [api] { return api->loadCase(id); },
//                           .builder = [](tk::BuildContext&, const tk::AsyncSnapshot<Case>& s) -> tk::WidgetPtr {
//                               if (s.value) return CaseView(*s.value);
//                               if (s.failed()) return ErrorCard(s.error, s.retry);
//                               return tk::CircularProgressIndicator();
//                           },
//                           .key = QString::number(id)});
#include "toolkit/framework.h"

#include <exception>
#include <optional>

namespace tk {

template <typename T>
struct AsyncSnapshot {
    enum class Status { loading, done, failed };
    Status status = Status::loading;
    // The last value loaded; kept while a retry runs.
    std::optional<T> value;
    // The failure of the last load: its message and the exception itself.
    QString error;
    std::exception_ptr exception;
    // Starts the load again (it does nothing while a load runs).
    VoidCallback retry;

    bool loading() const { return status == Status::loading; }
    bool failed() const { return status == Status::failed; }
    bool hasValue() const { return value.has_value(); }
};

// The message of a failure, for showing.
QString describeException(const std::exception_ptr& e);

template <typename T>
struct AsyncBuilderArgs {
    std::function<rt::Task<T>()> load;
    std::function<WidgetPtr(BuildContext&, const AsyncSnapshot<T>&)> builder;
    Key key;
};

template <typename T>
class AsyncBuilder : public StatefulWidget {
public:
    explicit AsyncBuilder(AsyncBuilderArgs<T> a) : StatefulWidget(a.key), args(std::move(a)) {}
    std::unique_ptr<StateBase> createState() const override;
    AsyncBuilderArgs<T> args;
};

template <typename T>
class AsyncBuilderState : public State<AsyncBuilder<T>> {
public:
    void initState() override {
        snapshot_.retry = [token = this->token(), this] {
            if (token) start();
        };
        start();
    }
    WidgetPtr build(BuildContext& context) override { return this->widget().args.builder(context, snapshot_); }
    const AsyncSnapshot<T>& snapshot() const { return snapshot_; }
    // Loads again (nothing while a load runs).
    void reload() { start(); }

private:
    void start() {
        if (running_ || !this->widget().args.load) return;
        running_ = true;
        if (snapshot_.status != AsyncSnapshot<T>::Status::loading)
            this->setState([this] { snapshot_.status = AsyncSnapshot<T>::Status::loading; });
        rt::Task<T> work = this->widget().args.load();
        this->template run<T>(
            std::move(work),
            [this](T v) {
                running_ = false;
                this->setState([&] {
                    snapshot_.status = AsyncSnapshot<T>::Status::done;
                    snapshot_.value = std::move(v);
                    snapshot_.error.clear();
                    snapshot_.exception = nullptr;
                });
            },
            [this](std::exception_ptr e) {
                running_ = false;
                this->setState([&] {
                    snapshot_.status = AsyncSnapshot<T>::Status::failed;
                    snapshot_.error = describeException(e);
                    snapshot_.exception = e;
                });
            });
    }
    AsyncSnapshot<T> snapshot_;
    bool running_ = false;
};

template <typename T>
std::unique_ptr<StateBase> AsyncBuilder<T>::createState() const {
    return std::make_unique<AsyncBuilderState<T>>();
}

}  // namespace tk
