#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace orvanta::test {

// A drag of URLs as a file manager starts one, driven through its events: each is sent
// to the widget under the pointer and travels from there as Qt's own do (the enter
// event up to the nearest widget that takes drops, the later ones to the one that took
// the enter).
class Drag {
public:
    explicit Drag(const QStringList& urls, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        : offered_(offered), modifiers_(modifiers)
    {
        QList<QUrl> list;
        for (const QString& url : urls)
            list << QUrl(url);
        if (!list.isEmpty())
            data_.setUrls(list);
        else
            data_.setText(QStringLiteral("nur Text"));
    }

    // Each returns whether the event was taken.
    bool enter(QWidget* target)
    {
        QDragEnterEvent event(centre(target), offered_, &data_, Qt::LeftButton, modifiers_);
        return send(target, event);
    }
    bool move(QWidget* target)
    {
        QDragMoveEvent event(centre(target), offered_, &data_, Qt::LeftButton, modifiers_);
        return send(target, event);
    }
    bool drop(QWidget* target)
    {
        QDropEvent event(QPointF(centre(target)), offered_, &data_, Qt::LeftButton, modifiers_);
        return send(target, event);
    }
    void leave(QWidget* target)
    {
        QDragLeaveEvent event;
        QApplication::sendEvent(target, &event);
    }

    // The action the last taken event was taken for.
    Qt::DropAction lastAction() const { return lastAction_; }

private:
    static QPoint centre(const QWidget* target) { return target->rect().center(); }

    bool send(QWidget* target, QDropEvent& event)
    {
        QApplication::sendEvent(target, &event);
        if (event.isAccepted())
            lastAction_ = event.dropAction();
        return event.isAccepted();
    }

    QMimeData data_;
    Qt::DropActions offered_;
    Qt::KeyboardModifiers modifiers_;
    Qt::DropAction lastAction_ = Qt::IgnoreAction;
};

}  // namespace orvanta::test
