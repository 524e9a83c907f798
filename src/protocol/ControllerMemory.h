#pragma once
// The controller's memory as the tool and the controller agree on it: the
// six sections the tool fills and downloads, where they land in flash, the
// process image and the descriptor block. Addresses are 24-bit
// controller addresses.

#include <cstdint>
#include <string_view>

namespace qx {

namespace layout {

struct Section {
    std::string_view name;
    uint32_t base;
    uint32_t length;

    constexpr uint32_t end() const { return base + length; } // one past the last byte
};

// The controller's RAM: register banks, stack, the data section.
inline constexpr Section kRam { "RAM", 0x000100, 0x1800 };

inline constexpr Section kCode { "Code", 0xFE0002, 0xFEFE };
inline constexpr Section kVectors { "Vectors", 0xFEFF00, 0x100 };
inline constexpr Section kInit { "Init", 0xFF0000, 0x4000 };
inline constexpr Section kConst { "Const", 0xFF4000, 0x3400 };
inline constexpr Section kData { "Data", 0x000600, 0xB00 }; // RAM variables, initial values in flash
inline constexpr Section kDesc { "Desc", 0xFF7F00, 0x100 };

// Flash: the code flash is bank FE, the data flash FF0000..FF7FFF. Flash
// areas are addressed by the low 16 bits of the controller address.
inline constexpr uint32_t kCodeFlashBase = 0xFE0000;
inline constexpr uint32_t kCodeFlashSize = 0x10000;
inline constexpr uint32_t kDataFlashBase = 0xFF0000;
inline constexpr uint32_t kDataFlashSize = 0x8000;
constexpr uint16_t flashAddress(uint32_t address) { return uint16_t(address); }

// The initial values of the data section lie in data flash right after the
// constants; the top bytes of the data section are read and sent apart from
// its used part.
inline constexpr uint32_t kInitialData = kConst.end();
inline constexpr int32_t kDataTop = 256;

// The controller's own firmware, above the descriptor block.
inline constexpr uint32_t kFirmwareBase = 0xFF8000;

} // namespace layout

// The process image: the terminals of the controller at the top of the data
// section, below the bytes reserved for the system (up to the section's end).
namespace process {
inline constexpr uint32_t kDigitalIn = layout::kData.end() - layout::kDataTop; // DIn = bit n%8 of byte n/8
inline constexpr uint32_t kDigitalOut = kDigitalIn + 8;
inline constexpr uint32_t kAnalogIn = kDigitalIn + 0x10;  // 16 words
inline constexpr uint32_t kAnalogOut = kDigitalIn + 0x30; // 16 words
inline constexpr uint32_t kEnd = kDigitalIn + 0x50;
inline constexpr int kDigitalCount = 64;
inline constexpr int kAnalogCount = 16;
} // namespace process

// The descriptor block (the Desc section).
namespace desc {
inline constexpr uint32_t kInitEntry = 0xFF7F00;
inline constexpr uint32_t kCodeEntry = 0xFF7F04;
inline constexpr uint32_t kNostepEntry = 0xFF7F08;
inline constexpr uint32_t kConstEnd = 0xFF7F0C;
inline constexpr uint32_t kDo1msEntry = 0xFF7F10;
inline constexpr uint32_t kZero = 0xFF7FC0; // start of the identification the tool compares
inline constexpr uint32_t kName = 0xFF7FC4;
inline constexpr std::size_t kNameLength = 38;
inline constexpr uint32_t kCrcCodeFirstHalf = 0xFF7FF4;
inline constexpr uint32_t kCrcCode = 0xFF7FF6;
inline constexpr uint32_t kCrcInit = 0xFF7FF8; // after Vectors and Init
inline constexpr uint32_t kCrcConst = 0xFF7FFA;
inline constexpr uint32_t kByteSum = 0xFF7FFC;
// An entry that reads this was never written: the routine is absent.
inline constexpr uint32_t kErasedEntry = 0xFFFFFFFF;

// The identification compared before a download: the block from kZero to
// its end (64 bytes); the project name read back for the settings dialog.
inline constexpr uint32_t kIdentification = kZero;
inline constexpr uint8_t kIdentificationSize = uint8_t(layout::kDesc.end() - kZero);
inline constexpr uint8_t kProjectIdSize = 40;
} // namespace desc

} // namespace qx
