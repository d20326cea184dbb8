#include "progs/registers/new_code.h"

namespace morvel::registers {
namespace {

using survey::Family;

// Which of the level form's choices binds a new code: 1 the province, 2 the district, 3 the county; 0 none.
int bindingChoice(const survey::SharedRecord& settings, Family family) {
    const int level = settings.text("level1").toInt();
    if (level < 1 || level > 6) {
        return 0;
    }
    const int choice = std::clamp(level - 1, 1, 3);
    if (family == Family::Other) {
        // Users from the county down have to enter their supervisors before they can choose an area.
        return choice == 3 ? 0 : choice;
    }
    return settings.text("level2") == (family == Family::School ? "2" : "1") ? choice : 0;
}

}  // namespace

QString outsideArea(survey::Session& session, const survey::TableDef& unitRegister, const QString& code) {
    const survey::SharedRecord settings = session.flag1();
    const int choice = bindingChoice(settings, unitRegister.family);
    const int digits = 2 * choice;
    if (choice == 0 || code.left(digits) == settings.text(QString("dist%1").arg(choice)).left(digits)) {
        return {};
    }
    return QString("%1代码前%2位与您选择的%3级码不一致,请重新输入！")
        .arg(unitRegister.noun())
        .arg(digits)
        .arg(QString("省地县")[choice - 1]);
}

QString incompleteCode(const survey::TableDef& unitRegister, const QString& code) {
    if (code.trimmed().isEmpty()) {
        return QString("%1代码为空，请输入%1代码！").arg(unitRegister.noun());
    }
    if (code.trimmed().size() < survey::kCodeLength) {
        return QString("%1代码输入不完整，请补充！").arg(unitRegister.noun());
    }
    return {};
}

QString refusalOfNewCode(survey::Session& session, const survey::TableDef& unitRegister,
                         const QString& code) {
    if (const QString refusal = incompleteCode(unitRegister, code); !refusal.isEmpty()) {
        return refusal;
    }
    if (unitRegister.hasSchools() != survey::isSchoolCode(code)) {
        return unitRegister.hasSchools() ? "学校代码输入错误，后三位不应全为零！"
                                         : "单位代码输入错误，后3位不全为0，请重新输入！";
    }
    return outsideArea(session, unitRegister, code);
}

}  // namespace morvel::registers
