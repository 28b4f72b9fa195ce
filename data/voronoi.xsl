<?xml version="1.0"?>
<!-- Shows a Voronoi analysis result as a page: the run, then per frame the
     polyhedra by face count, the faces by vertex count and the face
     compositions that occur. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/voronoi">
    <html>
      <head>
        <title>Voronoi analysis: <xsl:value-of select="title"/></title>
        <style>
          body { font-family: sans-serif; }
          table { border-collapse: collapse; margin: 0.5em 0; }
          th, td { border: 1px solid #999; padding: 2px 8px; text-align: right; }
          th { background: #eee; }
        </style>
      </head>
      <body>
        <h1>Voronoi analysis: <xsl:value-of select="title"/></h1>
        <table>
          <tr><th>Frames</th><td><xsl:value-of select="nNumStep"/></td></tr>
          <tr><th>First frame (from 0)</th><td><xsl:value-of select="vInit"/></td></tr>
          <tr><th>Frame interval</th><td><xsl:value-of select="vIntv"/></td></tr>
          <tr><th>First stored MD step</th><td><xsl:value-of select="mInit"/></td></tr>
          <tr><th>MD steps between frames</th><td><xsl:value-of select="mIntv"/></td></tr>
          <tr><th>Time step (fs)</th><td><xsl:value-of select="dT"/></td></tr>
        </table>
        <xsl:apply-templates select="step"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="step">
    <h2>Frame <xsl:value-of select="@id"/></h2>
    <h3>Polyhedra by number of faces</h3>
    <table>
      <tr><th>Faces</th><xsl:for-each select="polyhedron/face"><th><xsl:value-of select="@num"/></th></xsl:for-each></tr>
      <tr><th>Polyhedra</th><xsl:for-each select="polyhedron/face"><td><xsl:value-of select="."/></td></xsl:for-each></tr>
    </table>
    <h3>Faces by number of vertices</h3>
    <table>
      <tr><th>Vertices</th><xsl:for-each select="polygon/vertex"><th><xsl:value-of select="@num"/></th></xsl:for-each></tr>
      <tr><th>Faces</th><xsl:for-each select="polygon/vertex"><td><xsl:value-of select="."/></td></xsl:for-each></tr>
    </table>
    <h3>Face compositions (faces of 3, 4, 5, 6, 7 and more vertices)</h3>
    <table>
      <tr><th>Faces</th><th>Composition</th><th>Polyhedra</th></tr>
      <xsl:for-each select="polyhedron_polygon/index_face/index">
        <tr>
          <td><xsl:value-of select="../@num"/></td>
          <td style="text-align: left"><xsl:value-of select="."/></td>
          <td><xsl:value-of select="following-sibling::num[1]"/></td>
        </tr>
      </xsl:for-each>
    </table>
    <xsl:if test="vertices_of_polyhedron">
      <h3>Vertices (Å)</h3>
      <xsl:for-each select="vertices_of_polyhedron/polyhedron[polygon]">
        <h4>Polyhedron <xsl:value-of select="@id"/></h4>
        <table>
          <tr><th>Face</th><th>Vertex</th><th>x</th><th>y</th><th>z</th></tr>
          <xsl:for-each select="polygon/vertex">
            <tr>
              <td><xsl:value-of select="../@id"/></td>
              <td><xsl:value-of select="@id"/></td>
              <td><xsl:value-of select="x"/></td>
              <td><xsl:value-of select="y"/></td>
              <td><xsl:value-of select="z"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
