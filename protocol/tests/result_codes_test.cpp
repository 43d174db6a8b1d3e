/*
 * Checks the catalogue texts for known codes, nullptr for code 38, which has none, and
 * ResultText's two upper-case hex digits of the low byte: 300 gives 2C.
 */
#include "protocol/result_codes.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ResultCodes, CatalogueTexts) {
    EXPECT_STREQ(ResultMessage(17), "Ошибка при чтении порта");
    EXPECT_STREQ(ResultMessage(15), "Порт не открыт ");
    EXPECT_STREQ(ResultMessage(-1), "Запрос не выполнен или не поддерживается сервером!");
    EXPECT_STREQ(ResultMessage(255), "Сервер не отвечает!");
    EXPECT_EQ(ResultMessage(38), nullptr);
    EXPECT_EQ(ResultText(63), "3F");
    EXPECT_EQ(ResultText(300), "2C");
    EXPECT_EQ(ResultText(0x26), "26");
}

}  // namespace
}  // namespace corvane
