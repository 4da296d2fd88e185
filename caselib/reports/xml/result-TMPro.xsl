<?xml version="1.0" encoding="UTF-8"?>
<!-- The timeline form of a report: the key facts of the result XML as
     tab-separated records for a fact-chronology tool, a record of column
     names first. Each record: start date and time, end date and time (the
     key fact's TMPro texts: "04 Jul 2001", "1:05PM"), the fact, its
     description, its sources ("date title at place", parted by "; "), its
     characters, its issues, and "Undisputed" or "Disputed". Tabs and line
     ends inside a text become blanks; records end with CR LF. Items that
     are not key facts have no place in a chronology and are left out.

     Parameters used: g_bShowIssueNumbering (issue numbers before their
     names). Not used, and why: the page, picture, link and display
     switches of the other forms: a chronology file keeps fixed columns so
     that the tool reading it finds them; the delimiters: the format's own
     are fixed (tab, CR LF). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>

  <xsl:param name="g_bShowIssueNumbering" select="'0'"/>

  <xsl:variable name="tab" select="'&#9;'"/>
  <xsl:variable name="eol" select="'&#13;&#10;'"/>

  <!-- A text on one line: tabs, line ends and runs of blanks made one blank. -->
  <xsl:template name="t">
    <xsl:param name="v"/>
    <xsl:value-of select="normalize-space(translate($v, '&#9;&#160;', '  '))"/>
  </xsl:template>

  <xsl:template match="/">
    <xsl:text>Start Date&#9;Start Time&#9;End Date&#9;End Time&#9;Fact&#9;Description&#9;Sources&#9;Characters&#9;Issues&#9;Status</xsl:text>
    <xsl:value-of select="$eol"/>
    <xsl:for-each select="/ReportResult/ResultSet/ResultItem/KeyFact">
      <xsl:call-template name="t"><xsl:with-param name="v" select="@TMProStartDate"/></xsl:call-template><xsl:value-of select="$tab"/>
      <xsl:call-template name="t"><xsl:with-param name="v" select="@TMProStartTime"/></xsl:call-template><xsl:value-of select="$tab"/>
      <xsl:call-template name="t"><xsl:with-param name="v" select="@TMProEndDate"/></xsl:call-template><xsl:value-of select="$tab"/>
      <xsl:call-template name="t"><xsl:with-param name="v" select="@TMProEndTime"/></xsl:call-template><xsl:value-of select="$tab"/>
      <xsl:call-template name="t"><xsl:with-param name="v" select="@Title"/></xsl:call-template><xsl:value-of select="$tab"/>
      <xsl:call-template name="t"><xsl:with-param name="v" select="Description"/></xsl:call-template><xsl:value-of select="$tab"/>
      <xsl:for-each select="SourceList/Source">
        <xsl:if test="position() &gt; 1">; </xsl:if>
        <xsl:call-template name="t">
          <xsl:with-param name="v">
            <xsl:value-of select="ContentDate"/><xsl:text> </xsl:text><xsl:value-of select="Title"/>
            <xsl:if test="normalize-space(DisplayPage) != ''"><xsl:text> at </xsl:text><xsl:value-of select="DisplayPage"/></xsl:if>
          </xsl:with-param>
        </xsl:call-template>
      </xsl:for-each>
      <xsl:value-of select="$tab"/>
      <xsl:for-each select="CharacterList/Character">
        <xsl:if test="position() &gt; 1">; </xsl:if>
        <xsl:call-template name="t"><xsl:with-param name="v" select="."/></xsl:call-template>
      </xsl:for-each>
      <xsl:value-of select="$tab"/>
      <xsl:for-each select="IssueList/Issue">
        <xsl:if test="position() &gt; 1">; </xsl:if>
        <xsl:if test="$g_bShowIssueNumbering = '1' and @Number != ''"><xsl:value-of select="@Number"/><xsl:text> </xsl:text></xsl:if>
        <xsl:call-template name="t"><xsl:with-param name="v" select="."/></xsl:call-template>
      </xsl:for-each>
      <xsl:value-of select="$tab"/>
      <xsl:choose>
        <xsl:when test="@Undisputed = '1'">Undisputed</xsl:when>
        <xsl:otherwise>Disputed</xsl:otherwise>
      </xsl:choose>
      <xsl:value-of select="$eol"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
