/*
 * Checks the prompt port through ScriptedPrompts. While one is alive, it receives messages and
 * questions, and it records their texts unchanged, spaces included. A question past the scripted
 * answers gets no. Without a port, questions answer no.
 */
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

namespace {

TEST(PromptPort, ScriptedAnswersAndRecordedTexts)
{
    testsupport::ScriptedPrompts prompts;
    prompts.answer(true);
    core::prompts().message("提示信息", "已使用不能删除。   ", core::PromptPort::Icon::Information);
    EXPECT_TRUE(core::prompts().ask("确认", "     确认保存  ?   ", core::PromptPort::Default::Yes));
    EXPECT_FALSE(core::prompts().ask("操作确认", "删除？", core::PromptPort::Default::No));
    ASSERT_EQ(prompts.entries().size(), 3);
    EXPECT_EQ(prompts.entries().at(1).text, QStringLiteral("     确认保存  ?   "));
}

TEST(PromptPort, WithoutPortQuestionsAnswerNo)
{
    EXPECT_FALSE(core::prompts().ask("确认", "x", core::PromptPort::Default::Yes));
}

} // namespace
