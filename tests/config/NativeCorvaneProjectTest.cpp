#include "ConfigTestSupport.h"

using namespace ConfigTest;

TEST(NativeCorvaneProject, DefaultRecordIsEmpty)
{
    const NativeCorvaneProject project;
    EXPECT_TRUE(project.XmlConfigPath.empty());
    EXPECT_FALSE(project.NodeMap);
    EXPECT_FALSE(project.ProjectConfig);
    EXPECT_FALSE(project.OptionalTransientData);
    const NativeTransientData transient;
    EXPECT_EQ(transient.TimeStep, 0.0);
    EXPECT_EQ(transient.Duration, 0.0);
}

TEST(NativeCorvaneProject, ReadBlockMakesTheSameCallsAsSingleReads)
{
    CountingReader reader(TANDREL_TEXT("abcde"));
    WideChar block[3] = {};
    bool ended = false;
    // A full block asks for no further EndOfStream: the next block does.
    EXPECT_EQ(reader.ReadBlock(block, 3, ended), 3u);
    EXPECT_FALSE(ended);
    EXPECT_EQ(WideString(block, 3), TANDREL_TEXT("abc"));
    EXPECT_EQ(reader.EndOfStreamCalls, 3u);
    EXPECT_EQ(reader.ReadBlock(block, 3, ended), 2u);
    EXPECT_TRUE(ended);
    EXPECT_EQ(WideString(block, 2), TANDREL_TEXT("de"));
    EXPECT_EQ(reader.EndOfStreamCalls, 6u);
    EXPECT_EQ(reader.ReadNextCalls, 5u);
    EXPECT_EQ(reader.OutOfOrderCalls, 0u);
}
