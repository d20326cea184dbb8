/*
 * Tests a code that is about to enter a register and words the refusal. refusalOfNewCode asks for
 * completeness first, then whether the code's kind suits the register, then for the area, and
 * passes on the first message it gets. An empty string stands for a passed test, which is what
 * lets the tests be chained. The area test rests on the session: the user's level, the level
 * form's record and the area chosen there.
 */
#include "progs/registers/new_code.h"

namespace morvel::registers {
namespace {

using survey::Family;

// Whether the level form's area binds a new code of the register.
bool isBound(const survey::SharedRecord& settings, Family family) {
    // Blank or non-numeric text becomes 0 here, which falls outside 1 to 6 and so binds no code.
    const int level = settings.text("level1").toInt();
    if (level < 1 || level > 6) {
        return false;
    }
    if (family == Family::Other) {
        // Users from the county down have to enter their supervisors before they can choose an area.
        return survey::boundingLevel(static_cast<survey::Level>(level)) != survey::Level::County;
    }
    return settings.text("level2") == (family == Family::School ? "2" : "1");
}

}  // namespace

QString outsideArea(survey::Session& session, const survey::TableDef& unitRegister, const QString& code) {
    const survey::Level level = survey::boundingLevel(session.userLevel());
    const int digits = survey::significantDigits(level);
    if (!isBound(session.flag1(), unitRegister.family) || code.left(digits) == session.boundingArea()) {
        return {};
    }
    // The characters stand for levels 2, 3 and 4 in turn, so level 3 picks the second one; a
    // bounding level outside that range would index past the string.
    return QString("%1代码前%2位与您选择的%3级码不一致,请重新输入！")
        .arg(unitRegister.noun())
        .arg(digits)
        .arg(QString("省地县")[static_cast<int>(level) - 2]);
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
