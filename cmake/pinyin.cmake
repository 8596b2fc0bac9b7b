# Pinyin initials table, generated at build time (see backend/common/utils).
set(PINYIN_TABLE_CPP "")
