#pragma once
// Training: the films the service lists, the written book of every feature
// with its search, and a way into the app tour. The chapter page shows one
// chapter of the book with its film.
#include "lib/core/training/training_book.h"
#include "toolkit/tk.h"

namespace mer {

class TrainingScreen : public tk::StatefulWidget {
public:
    explicit TrainingScreen(tk::Key key = "training-page") : tk::StatefulWidget(std::move(key)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
};

class TrainingChapterScreen : public tk::StatefulWidget {
public:
    explicit TrainingChapterScreen(TrainingChapter chapter)
        : tk::StatefulWidget(tk::Key(QStringLiteral("training-chapter-page"))), chapter(std::move(chapter)) {}
    std::unique_ptr<tk::StateBase> createState() const override;
    TrainingChapter chapter;
};

}  // namespace mer
