#include "shell/preferenceswindow.h"

#include "widgets/filledrect.h"
#include "shell/infowindowsupport.h"
#include "state/sharedstate.h"

#include <QCheckBox>

namespace shell {

namespace {

QCheckBox* makeBox(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setFont(detail::designFont(box->font(), 12));
    box->setText(caption);
    box->setChecked(false);
    box->setGeometry(geometry);
    return box;
}

} // namespace

PreferencesWindow::PreferencesWindow(state::SharedState& state)
    : QWidget(nullptr, detail::kInfoWindowFlags), m_state(state) {
    m_content = detail::setUpInfoWindow(this, QStringLiteral("Preferences"), 320, 100);
    detail::centreOnMainScreen(this);
    detail::setWhiteBackground(m_content);

    // Two pixels taller than the content area and starting above it, so that
    // the strip runs the full height with its top border out of sight.
    m_redStrip = new widgets::FilledRect(m_content);
    m_redStrip->setFillColor(QColor(255, 0, 0));
    m_redStrip->setBorderColor(QColor(255, 0, 0));
    m_redStrip->setObjectName(QStringLiteral("redStrip"));
    m_redStrip->setGeometry(0, -2, 44, 102);

    m_soundBox = makeBox(m_content, "soundBox", QStringLiteral("Sound"), QRect(122, 19, 100, 20));
    connect(m_soundBox, &QCheckBox::toggled, this, [this] { applySound(); });
    m_printingBox = makeBox(m_content, "printingBox", QStringLiteral("Enable Printing"), QRect(122, 55, 153, 20));
    connect(m_printingBox, &QCheckBox::toggled, this, [this] { applyPrinting(); });
    setTabOrder(m_soundBox, m_printingBox);
    loadContents();
}

void PreferencesWindow::loadContents() {
    applyAppearance();
    // Setting a box runs its action too, which writes back the value the flag
    // already holds: opening the window changes neither flag.
    m_soundBox->setChecked(m_state.soundOn);
    m_printingBox->setChecked(m_state.printingEnabled);
}

void PreferencesWindow::applyAppearance() {
    for (QCheckBox* box : {m_soundBox, m_printingBox}) {
        QFont f = box->font();
        f.setFamily(m_state.fontFamily);
        f.setPixelSize(std::max(1, m_state.fontSize));
        box->setFont(f);
    }
}

void PreferencesWindow::applySound() { m_state.soundOn = soundBox()->isChecked(); }
void PreferencesWindow::applyPrinting() { m_state.printingEnabled = printingBox()->isChecked(); }

} // namespace shell
