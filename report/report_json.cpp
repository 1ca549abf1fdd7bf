/*
 * Turns the settings report and lists of differences into indented JSON text through Qt's JSON
 * classes. Each setting row becomes an object holding its caption, its numeric code and its
 * meaning, and points are numbered from 1 up to ReportPointCount.
 */
#include "report/report_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pelmora {

namespace {

// The std::string is read as UTF-8.
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QJsonArray Rows(const std::vector<ReportRow>& rows) {
    QJsonArray out;
    for (const ReportRow& r : rows)
        out.append(QJsonObject{
            {"setting", Text(r.setting)}, {"value", r.value}, {"meaning", Text(r.meaning)}});
    return out;
}

std::string Document(const QJsonObject& object) {
    // QJsonObject keeps its keys sorted, so keys come out in alphabetical order and not in the
    // order written here.
    return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace

std::string FormatReportJson(const SettingsFileValues& v, const std::string& file) {
    QJsonArray points;
    for (int point = 1; point <= ReportPointCount(v); ++point)
        points.append(QJsonObject{{"point", point}, {"settings", Rows(PointRows(v, point))}});
    return Document(
        QJsonObject{{"file", Text(file)}, {"general", Rows(GeneralRows(v))}, {"points", points}});
}

QJsonArray DifferencesJson(const std::vector<SettingDifference>& differences) {
    QJsonArray list;
    for (const SettingDifference& d : differences)
        list.append(QJsonObject{
            {"point", d.point == 0 ? QJsonValue() : QJsonValue(d.point)},
            {"setting", Text(d.setting)},
            {"before", QJsonObject{{"value", d.beforeValue}, {"meaning", Text(d.before)}}},
            {"after", QJsonObject{{"value", d.afterValue}, {"meaning", Text(d.after)}}}});
    return list;
}

std::string FormatDifferencesJson(const std::vector<SettingDifference>& differences,
                                  const std::string& a, const std::string& b) {
    // "same" is true exactly when no difference was found.
    return Document(QJsonObject{{"files", QJsonArray{Text(a), Text(b)}},
                                {"same", differences.empty()},
                                {"differences", DifferencesJson(differences)}});
}

} // namespace pelmora
