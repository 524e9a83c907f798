#pragma once
// A module's symbol in the library window: a drag source of its prototype.
// The drag carries the module's name (Windows-1250) under kMimeType; the
// sheet creates an element of that module where it is dropped.

#include <QLabel>

class QMimeData;

namespace qx {

class TPrototyp;

class TModulePicture : public QLabel {
    Q_OBJECT
public:
    static constexpr const char* kMimeType = "application/x-quorix-prototype";

    TModulePicture(const TPrototyp& prototype, QWidget* parent);
    const TPrototyp& Prototype() const { return prototype_; }
    // The drag's data for the prototype.
    static QMimeData* MimeData(const TPrototyp& prototype);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    const TPrototyp& prototype_;
    QPoint pressed_;
};

} // namespace qx
