# Who makes the programs and what they are called: the one place the programs'
# version information, the Windows installer and its Add/Remove Programs entry
# take it from, in Russian and in English.
set(GRYPHONET_COMPANY_RU "Разработчики Gryphonet")
set(GRYPHONET_COMPANY_EN "The Gryphonet developers")
set(GRYPHONET_PRODUCT_RU "Кроссворд «Герб Грифоновых»")
set(GRYPHONET_PRODUCT_EN "Gryphonet, the Gryphonov Arms crossword")
set(GRYPHONET_COPYRIGHT_YEAR 2026)
set(GRYPHONET_COPYRIGHT_RU "© ${GRYPHONET_COPYRIGHT_YEAR} ${GRYPHONET_COMPANY_RU}")
set(GRYPHONET_COPYRIGHT_EN "© ${GRYPHONET_COPYRIGHT_YEAR} ${GRYPHONET_COMPANY_EN}")
# Each edition's title, the caption of its crossword window, as the version
# information and the web page name the program.
set(GRYPHONET_TITLE_RU "Кроссворд по теме: Герб Грифоновых")
set(GRYPHONET_FIRST_TITLE_RU "${GRYPHONET_TITLE_RU}, первая редакция")
