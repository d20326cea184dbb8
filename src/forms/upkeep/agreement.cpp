/*
 * Puts a tally before the user and runs the change only on agreement, and words a unit for such
 * questions.
 */
#include "forms/upkeep/agreement.h"

#include "forms/desk.h"
#include "progs/upkeep/tally.h"

namespace morvel::forms {

bool commitIfAgreed(Desk& desk, const QString& verb, const QString& object, const upkeep::Tally& tally,
                    const std::function<void()>& commit) {
    // With nothing to change no question is asked; the caller gets false, just as after Cancel.
    if (tally.records() == 0) {
        desk.inform(QString("无需%1%2。\n\n%3").arg(verb, object, tally.text()));
        return false;
    }
    if (!desk.confirm(
            QString("即将%1%2。\n\n%3\n\n%1后不能撤销。确实要%1吗？").arg(verb, object, tally.text()))) {
        return false;
    }
    desk.note(QString("正在%1,请稍候...").arg(verb));
    commit();
    desk.note(verb + "完成!");
    return true;
}

QString describeUnit(survey::Session& session, const survey::TableDef& unitRegister, const QString& code) {
    // A code that the register lacks still gives a usable text, with a remark in place of the
    // name.
    const store::RecordList found = session.open(unitRegister).find(code);
    return QString("[%1 %2]").arg(
        code, found.empty() ? "（代码表中没有）" : found.front().text(unitRegister.nameField()));
}

}  // namespace morvel::forms
