/*
 * Builds the page layout dialog from the project's page setup: margin spin boxes, one radio button
 * per page size, and a preview of the logo. Choosing a logo previews it and applies everything at
 * once. OK applies margins, size and logo name into the project, writes PrintSet into the settings
 * and raises SheetChanged for each sheet.
 */
#include "TRozlozeni.h"

#include "PrintSettings.h"

#include "Cp1250.h"
#include "TPageSetup.h"
#include "TProjekt.h"
#include "TSchema.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qx {

namespace {
inline constexpr std::string_view kCaption = "Rozložení"_w;
inline constexpr std::string_view kTop = "Nahoře:"_w;
inline constexpr std::string_view kLogoNote = "(200 x 120 bodů)"_w;
inline constexpr std::string_view kStamp = "Razítko"_w;
inline constexpr std::string_view kPage = "Stránka"_w;

// Shorthand for toUnicode, used for every caption.
QString q(std::string_view text) { return toUnicode(text); }
} // namespace

TRozlozeni::TRozlozeni(TProjekt& project, TSettingsFile& settings, QWidget* parent)
    : QDialog(parent), project_(project), settings_(settings)
{
    setWindowTitle(q(kCaption));
    const TPageSetup& page = project.page;

    auto* margins = new QGroupBox(QStringLiteral("Okraje"));
    auto* grid = new QGridLayout(margins);
    // Each margin takes three grid columns (caption, spin box, unit), so column c starts at c * 3.
    // For example, Right in column 1 uses columns 3 to 5. The 0 to 100 range keeps every margin
    // non-negative.
    auto field = [&](int row, int column, std::string_view caption, int value) {
        auto* spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(value);
        grid->addWidget(new QLabel(q(caption)), row, column * 3);
        grid->addWidget(spin, row, column * 3 + 1);
        grid->addWidget(new QLabel(QStringLiteral("mm")), row, column * 3 + 2);
        return spin;
    };
    left = field(0, 0, "Vlevo:", page.left);
    right = field(0, 1, "Vpravo:", page.right);
    top = field(1, 0, kTop, page.top);
    bottom = field(1, 1, "Dole:", page.bottom);

    auto* sizeGroup = new QGroupBox(q(kPage));
    auto* sizeLayout = new QVBoxLayout(sizeGroup);
    // When SizeIndex matches none of the four buttons, none is checked.
    const int current = page.SizeIndex();
    // sizes and TPageSetup::kSizes share the index, so kSizes needs at least four entries.
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        sizes[i] = new QRadioButton(q(TPageSetup::kSizes[i].caption));
        sizes[i]->setChecked(int(i) == current);
        sizeLayout->addWidget(sizes[i]);
    }

    auto* stamp = new QGroupBox(q(kStamp));
    auto* stampLayout = new QVBoxLayout(stamp);
    logoPicture = new QLabel;
    // The preview box is 200 x 120, the size the note under it gives. Pictures are scaled into it
    // keeping their proportions.
    logoPicture->setFixedSize(200, 120);
    logoPicture->setAlignment(Qt::AlignCenter);
    auto* logoButton = new QPushButton(q("Firemní logo"_w));
    stampLayout->addWidget(logoPicture);
    stampLayout->addWidget(new QLabel(q(kLogoNote)));
    stampLayout->addWidget(logoButton);
    connect(logoButton, &QPushButton::clicked, this, &TRozlozeni::pickLogo);

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TRozlozeni::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(margins);
    layout->addWidget(sizeGroup);
    layout->addWidget(stamp);
    layout->addWidget(ok, 0, Qt::AlignRight);

    // logoFile_ is the name that Apply writes back, even when the picture could not be loaded.
    logoFile_ = page.logoFile;
    logo_ = loadLogo(page, project.startDir);
    if (!logo_.isNull())
        logoPicture->setPixmap(QPixmap::fromImage(logo_).scaled(200, 120, Qt::KeepAspectRatio));
}

void TRozlozeni::Apply()
{
    TPageSetup& page = project_.page;
    page.left = left->value();
    page.right = right->value();
    page.top = top->value();
    page.bottom = bottom->value();
    // With no button checked, the project keeps its page size.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (sizes[i]->isChecked())
            page.SetSize(int(i));
    page.logoFile = logoFile_;
}

void TRozlozeni::ChooseLogo(const std::string& fileName)
{
    logoFile_ = fileName;
    // A throwaway setup lets loadLogo resolve the new name without touching the project before
    // Apply.
    TPageSetup probe;
    probe.logoFile = fileName;
    logo_ = loadLogo(probe, project_.startDir);
    if (logo_.isNull())
        logoPicture->clear();
    else
        logoPicture->setPixmap(QPixmap::fromImage(logo_).scaled(200, 120, Qt::KeepAspectRatio));
    // This also takes the current margins and size into the project, not only the logo.
    Apply();
}

void TRozlozeni::pickLogo()
{
    const QString file = QFileDialog::getOpenFileName(this, q("Firemní logo"_w), QString(),
                                                      QStringLiteral("Obrázky (*.bmp *.png *.jpg *.jpeg *.gif)"));
    // A cancelled file dialog returns an empty name and changes nothing.
    if (!file.isEmpty())
        ChooseLogo(fromUnicode(file));
}

void TRozlozeni::accept()
{
    Apply();
    writePrintSet(settings_, project_.page);
    // The page setup belongs to the whole project, so every sheet is told.
    for (const auto& sheet : project_.sheets)
        project_.Events().SheetChanged(*sheet);
    QDialog::accept();
}

} // namespace qx
