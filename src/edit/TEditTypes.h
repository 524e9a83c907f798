#pragma once
// What a sheet view hands to the editing engine and what it gets back: plain
// data in sheet coordinates (the view has already added its scroll offsets).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx {

class TPrvek;

enum class TMouseButton { Left, Right };

struct TModifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

struct TMouseEvent {
    int32_t x = 0;
    int32_t y = 0;
    TMouseButton button = TMouseButton::Left;
    TModifiers modifiers;
};

enum class TCursorKind { Arrow, Cross, NotAllowed };

struct TEditRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const TEditRect&) const = default;
};

// An editor or dialog the view opens for an object. The object pointer is
// valid until the next call into the engine that changes the documents
// (undo and redo included); the view answers through the engine.
enum class TEditorKind {
    Properties,       // element properties: TElementProperties, then ApplyProperties
    LinkEditor,       // the link's in-place editor: LinkEdited
    LinkMenu,         // the link's popup menu (TOdkaz::MenuEntries)
    CommentEditor,    // the comment's in-place editor: CommentEdited
    BreakpointDialog, // the pin's breakpoint (online)
};

struct TEditorRequest {
    TEditorKind kind = TEditorKind::Properties;
    TPrvek* object = nullptr;
    int32_t x = 0; // where it opens, sheet coordinates
    int32_t y = 0;
};

// What the view shows over the painted sheet.
struct TEditView {
    TCursorKind cursor = TCursorKind::Arrow;
    std::string hint; // empty: no hint (Windows-1250)
    std::optional<TEditRect> band;
    std::vector<TEditRect> outlines; // selected objects at their prospective place
    bool rubberWire = false;
    int32_t wireFromX = 0, wireFromY = 0, wireToX = 0, wireToY = 0;
    std::optional<TEditRect> dropOutline;
    // The 75 ms move timer runs: the view calls Tick until it stops.
    bool timerRunning = false;
};

} // namespace qx
