#pragma once
// The box an element shows when its widget's build failed.
#include "toolkit/framework.h"

namespace tk {

// Shown in place of a widget whose build failed: a red box with the message.
class ErrorBox : public RenderWidget {
public:
    ErrorBox(QString widget, QString message) : widget(std::move(widget)), message(std::move(message)) {}
    bool sameRender(const RenderWidget& old) const override;
    void describe(SemanticsData& s) const override { s.label = text(); }
    QString text() const { return widget + QStringLiteral(" failed to build: ") + message; }
    QString widget;
    QString message;
};

}  // namespace tk
