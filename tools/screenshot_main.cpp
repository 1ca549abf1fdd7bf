// Shows the main window with a typical annunciator's settings and saves a picture of it:
// pelmora-screenshot OUTPUT.png [POINTS [SLAVE]]   (12 points and the preferences' slave address
// unless told), in the system's language (LANGUAGE=de for the German window)
#include "model/settings_model.h"
#include "translations/system_language.h"
#include "ui/main_window.h"
#include "ui/port_control.h"
#include "ui/status_line.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTextStream>

#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    pelmora::LoadSystemLanguage();
    if (argc < 2 || argc > 4) {
        QTextStream(stderr) << "usage: pelmora-screenshot OUTPUT.png [POINTS [SLAVE]]\n";
        return 2;
    }
    pelmora::SettingsModel model;
    pelmora::ApplyPreferenceDefaults(model);
    model.WindowCount = static_cast<std::int16_t>(argc >= 3 ? std::atoi(argv[2]) : 12);
    if (argc == 4)
        model.SlaveNo = static_cast<std::int16_t>(std::atoi(argv[3]));
    model.FirmwareCode = 14;
    pelmora::ApplyFallbackSettings(model);

    pelmora::ui::MainWindow form(model);
    form.LabelCommSet->setText(pelmora::ui::ConnectionSummaryText(
        QString::fromStdString(model.CommSettings), model.CommPortNo, true, model.SlaveNo));
    form.MOpen->setChecked(true);
    form.Load();
    form.FillLists();
    form.SetSetAllMode(false);
    form.ShowModel();
    pelmora::ui::ApplyFirmwareGating(form.General, model);
    pelmora::ui::SetStatus(form, QString::fromLatin1(pelmora::ui::kStatusStartReadOk),
                           pelmora::StatusColour::WindowText);
    QApplication::processEvents();

    const QPixmap picture = form.grab();
    if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
        QTextStream(stderr) << "pelmora-screenshot: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
