#include "shell/preferenceswindow.h"

#include "page/controls.h"
#include "shell/globals.h"
#include "shell/infowindowsupport.h"

#include <QCheckBox>

namespace shell {

namespace {

detail::LiveWindow<PreferencesWindow>& livePreferences() {
    static detail::LiveWindow<PreferencesWindow> w;
    return w;
}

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

PreferencesWindow* PreferencesWindow::live() { return livePreferences().get(); }

PreferencesWindow* PreferencesWindow::wPreferences() {
    if (PreferencesWindow* w = live())
        return w;
    auto* w = new PreferencesWindow;
    w->Event_Open();
    return w;
}

PreferencesWindow::PreferencesWindow() : QWidget(nullptr, detail::kInfoWindowFlags) {
    livePreferences().set(this);
    detail::setUpInfoWindow(this, QStringLiteral("Preferences"), 320, 100);
    detail::centreOnMainScreen(this);
    detail::setWhiteBackground(this);

    // Two pixels taller than the window and starting above it, so that the
    // strip runs the full height with its top border out of sight.
    m_rectangle1 = new page::FilledRect(this);
    m_rectangle1->setFillColor(QColor(255, 0, 0));
    m_rectangle1->setBorderColor(QColor(255, 0, 0));
    m_rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    m_rectangle1->setGeometry(0, -2, 44, 102);

    m_checkBox1 = makeBox(this, "CheckBox1", QStringLiteral("Sound"), QRect(122, 19, 100, 20));
    connect(m_checkBox1, &QCheckBox::toggled, this, [this] { CheckBox1_Action(); });
    m_checkBox2 = makeBox(this, "CheckBox2", QStringLiteral("Enable Printing"), QRect(122, 55, 153, 20));
    connect(m_checkBox2, &QCheckBox::toggled, this, [this] { CheckBox2_Action(); });
    setTabOrder(m_checkBox1, m_checkBox2);
}

void PreferencesWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    livePreferences().closed(e, this);
}

void PreferencesWindow::Event_Open() {
    mAppearanceUpdate();
    // Setting a box runs its action too, which writes back the value the flag
    // already holds: opening the window changes neither flag.
    m_checkBox1->setChecked(mGlobals.bSoundOn);
    m_checkBox2->setChecked(mGlobals.bPrintOK);
}

void PreferencesWindow::mAppearanceUpdate() {
    for (QCheckBox* box : {m_checkBox1, m_checkBox2}) {
        QFont f = box->font();
        f.setFamily(mGlobals.sTheFont);
        f.setPixelSize(std::max(1, mGlobals.iTheFontSize));
        box->setFont(f);
    }
}

void PreferencesWindow::CheckBox1_Action() { mGlobals.bSoundOn = CheckBox1()->isChecked(); }
void PreferencesWindow::CheckBox2_Action() { mGlobals.bPrintOK = CheckBox2()->isChecked(); }

} // namespace shell
