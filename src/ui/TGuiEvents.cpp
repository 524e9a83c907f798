/*
 * Forwards each model notification to a method of the main window. onWindow compares the calling
 * thread with the window's: on the same thread the call runs at once, otherwise it is queued to
 * the window's event loop and runs later. Before queuing, each handler copies what the lambda
 * needs, text converted to QString and the sheet pointer, because the caller's references may be
 * gone by then. Question is the one call that waits for the window's answer before it returns.
 */
#include "TGuiEvents.h"

#include "Cp1250.h"
#include "THlavni_formular.h"
#include "TPrvek.h"
#include "TSchema.h"

#include <QMetaObject>
#include <QThread>

namespace qx {

void TGuiEvents::onWindow(std::function<void()> call)
{
    // Queuing from the window's own thread would delay a call that can run at once, so the thread
    // is checked first.
    if (QThread::currentThread() == window_.thread())
        call();
    else
        QMetaObject::invokeMethod(&window_, std::move(call), Qt::QueuedConnection);
}

void TGuiEvents::SheetChanged(TSchema& sheet)
{
    TSchema* s = &sheet;
    onWindow([this, s] { window_.RepaintSheet(s); });
}

void TGuiEvents::ObjectChanged(TPrvek& object)
{
    // The whole sheet is repainted, and the sheet is taken from the object when the call is made,
    // not when the lambda runs.
    TSchema* s = object.sheet;
    onWindow([this, s] { window_.RepaintSheet(s); });
}

// A move is handled exactly like a change: its sheet is repainted.
void TGuiEvents::ObjectMoved(TPrvek& object) { ObjectChanged(object); }

void TGuiEvents::SheetRenamed(TSchema&)
{
    onWindow([this] { window_.RebuildTabs(); });
}

void TGuiEvents::ShowSheet(TSchema& sheet)
{
    TSchema* s = &sheet;
    onWindow([this, s] { window_.SelectSheet(s); });
}

void TGuiEvents::Message(const std::string& text)
{
    const QString t = toUnicode(text);
    onWindow([this, t] { window_.Tell(t); });
}

void TGuiEvents::Status(const std::string& text)
{
    const QString t = toUnicode(text);
    onWindow([this, t] { window_.SetStatus(t); });
}

void TGuiEvents::ModifiedChanged()
{
    // A change of the modified flag alters the caption's " *" mark, and the null argument makes
    // ProjectChanged refresh the cross-reference dock.
    onWindow([this] {
        window_.RefreshCaption();
        window_.ProjectChanged(nullptr);
    });
}

// The project's own thread is the window's: the object is still whole here.
void TGuiEvents::ObjectAdded(TPrvek&) { window_.ProjectChanged(nullptr); }
// Passing the object lets ProjectChanged make the trend dock forget it.
void TGuiEvents::ObjectRemoving(TPrvek& object) { window_.ProjectChanged(&object); }
void TGuiEvents::SheetAdded(TSchema&) { window_.ProjectChanged(nullptr); }
void TGuiEvents::SheetRemoving(TSchema&) { window_.ProjectChanged(nullptr); }

void TGuiEvents::CaptionChanged(const std::string&)
{
    onWindow([this] { window_.RefreshCaption(); });
}

void TGuiEvents::Progress(int position, int maximum)
{
    onWindow([this, position, maximum] { window_.ShowProgress(position, maximum); });
}

void TGuiEvents::SheetsReordered()
{
    onWindow([this] { window_.RebuildTabs(); });
}

bool TGuiEvents::Question(const std::string& text, const std::string& caption)
{
    const QString t = toUnicode(text);
    const QString c = toUnicode(caption);
    // A blocking queued call made from the window's own thread would wait on itself, so that case
    // calls Ask directly.
    if (QThread::currentThread() == window_.thread())
        return window_.Ask(t, c);
    bool answer = false;
    // BlockingQueuedConnection returns only after Ask has run, so answer, t and c are still alive
    // when the lambda uses them by reference.
    QMetaObject::invokeMethod(&window_, [&] { answer = window_.Ask(t, c); }, Qt::BlockingQueuedConnection);
    return answer;
}

} // namespace qx
